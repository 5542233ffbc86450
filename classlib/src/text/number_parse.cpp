// Parsing numbers out of C texts with clamping instead of wrap-around.
#include <bvc/char_class.h>
#include <bvc/number_parse.h>
#include <bvc/text_functions.h>

#include <limits>
#include <type_traits>

namespace BVC {
namespace {

// Reads numbers in two stages: parseMagnitude gathers sign, 64-bit value and overflow flag, then
// clampSigned or clampUnsigned narrows them to the result type. The AfterText and AtEnd functions
// first locate a run of digits and hand its start to the same parsers. They look for digits alone,
// so a minus sign in front is not part of the number. The default value is returned only when no
// digits are found.
int digitValue(char c) {
  if (charIsDigit(c)) return c - '0';
  if (charIsLower(c)) return c - 'a' + 10;
  if (charIsUpper(c)) return c - 'A' + 10;
  return 99;
}

struct Magnitude {
  std::uint64_t value = 0;
  bool negative = false;
  bool overflow = false;  // the digits exceed even 64 bits
};

// A hex digit must follow the x: "0xg" reads as 0 and the end pointer stops at the x.
bool isHexPrefix(const char* p) {
  return p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && charIsHexDigit(p[2]);
}

Magnitude parseMagnitude(const char* text, const char** end, int base) {
  Magnitude result;
  // Set before any check, so a null text, a bad base or a text without digits reports the start of
  // the text, with skipped spaces and sign given back.
  if (end != nullptr) *end = text;
  if (text == nullptr || base == 1 || base < 0 || base > 36) return result;
  const char* p = text;
  while (charIsSpace(*p)) ++p;
  if (*p == '+' || *p == '-') result.negative = *p++ == '-';
  // Base 0 takes the base from the text: "0x1F" is 31, "017" is 15 and "17" is 17. The octal 0 is
  // not skipped, so "0" alone still has a digit.
  if (base == 0) {
    base = isHexPrefix(p) ? 16 : (*p == '0' ? 8 : 10);
  }
  if (base == 16 && isHexPrefix(p)) p += 2;
  const char* first_digit = p;
  for (int digit; (digit = digitValue(*p)) < base; ++p) {
    // Tested before multiplying, since the product could wrap. In base 10 the value
    // 1844674407370955161 accepts a further 5 but not a 6. The loop runs on after an overflow so
    // that end lands behind all the digits.
    if (result.value > (std::numeric_limits<std::uint64_t>::max() - digit) / base) {
      result.overflow = true;
    } else {
      result.value = result.value * base + digit;
    }
  }
  if (p == first_digit) return Magnitude{};
  if (end != nullptr) *end = p;
  return result;
}

template <class Signed>
Signed clampSigned(const Magnitude& m) {
  using Unsigned = std::make_unsigned_t<Signed>;
  const auto max = static_cast<std::uint64_t>(std::numeric_limits<Signed>::max());
  if (!m.negative) return m.overflow || m.value > max ? std::numeric_limits<Signed>::max()
                                                      : static_cast<Signed>(m.value);
  // The negative side reaches one further: for 32 bits, 2147483648 passes and becomes the minimum.
  if (m.overflow || m.value > max + 1) return std::numeric_limits<Signed>::min();
  // Negating in the unsigned type avoids signed overflow for that minimum.
  return static_cast<Signed>(Unsigned{0} - static_cast<Unsigned>(m.value));
}

template <class Unsigned>
Unsigned clampUnsigned(const Magnitude& m) {
  if (m.overflow || m.value > std::numeric_limits<Unsigned>::max()) {
    return std::numeric_limits<Unsigned>::max();
  }
  const auto value = static_cast<Unsigned>(m.value);
  // A negative number wraps as in strtoul: "-1" gives 4294967295 in 32 bits.
  return m.negative ? static_cast<Unsigned>(Unsigned{0} - value) : value;
}

}  // namespace

std::int32_t strToNumber(const char* text, const char** end, int base) {
  return clampSigned<std::int32_t>(parseMagnitude(text, end, base));
}
std::uint32_t strToUnsigned(const char* text, const char** end, int base) {
  return clampUnsigned<std::uint32_t>(parseMagnitude(text, end, base));
}
std::int64_t strToInt64(const char* text, const char** end, int base) {
  return clampSigned<std::int64_t>(parseMagnitude(text, end, base));
}
std::uint64_t strToUnsigned64(const char* text, const char** end, int base) {
  return clampUnsigned<std::uint64_t>(parseMagnitude(text, end, base));
}

namespace {

// Where the digits after key start, or null when none follow.
const char* digitsAfterKey(const char* text, const char* key, bool (*is_digit)(int)) {
  if (text == nullptr) return nullptr;
  const char* p;
  // Without a key the first digit anywhere counts. With one, digits must follow it directly: key
  // "id" fits "id7" but not "id 7".
  if (key == nullptr) {
    p = text;
    while (*p != '\0' && !is_digit(static_cast<unsigned char>(*p))) ++p;
  } else {
    p = strFindTextNoCase(text, key);
    if (p == nullptr) return nullptr;
    p += strLength(key);
  }
  return is_digit(static_cast<unsigned char>(*p)) ? p : nullptr;
}

// Steps back from the terminator while digits last; null when the final character is no digit.
const char* digitsAtEnd(const char* text, bool (*is_digit)(int)) {
  if (text == nullptr) return nullptr;
  const char* end = text + strLength(text);
  const char* p = end;
  while (p > text && is_digit(static_cast<unsigned char>(p[-1]))) --p;
  return p < end ? p : nullptr;
}

bool isDecimal(int c) { return charIsDigit(c); }
bool isHex(int c) { return charIsHexDigit(c); }

}  // namespace

std::int32_t intAfterText(const char* text, const char* key, std::int32_t default_value) {
  const char* digits = digitsAfterKey(text, key, isDecimal);
  return digits != nullptr ? strToNumber(digits, nullptr, 10) : default_value;
}

// Base 16 skips a 0x behind the key, so "0x1F" there gives 31.
std::uint32_t hexAfterText(const char* text, const char* key, std::uint32_t default_value) {
  const char* digits = digitsAfterKey(text, key, isHex);
  return digits != nullptr ? strToUnsigned(digits, nullptr, 16) : default_value;
}

std::int32_t intAtEnd(const char* text, std::int32_t default_value) {
  const char* digits = digitsAtEnd(text, isDecimal);
  return digits != nullptr ? strToNumber(digits, nullptr, 10) : default_value;
}

// Letters count as digits here: "node1f" yields de1f, not 1f.
std::uint32_t hexAtEnd(const char* text, std::uint32_t default_value) {
  const char* digits = digitsAtEnd(text, isHex);
  return digits != nullptr ? strToUnsigned(digits, nullptr, 16) : default_value;
}

}  // namespace BVC
