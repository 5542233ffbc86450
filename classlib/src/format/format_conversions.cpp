// The formatter's conversions: integers with sign, prefix, zeros and padding;
// pointers; narrow and wide characters and texts.
#include <bvc/text_functions.h>

#include <charconv>
#include <cstring>

#include "format/format_output.h"
#include "platform/cp1252.h"

namespace BVC::detail {
namespace {

// numberToText: the digits of a magnitude in base 2..36 (other bases give no
// digits), letters from letter_base; returns the digit count.
int numberToText(char* digits, std::uint64_t value, int base, char letter_base) {
  if (base < 2 || base > 36) return 0;
  // Callers pass room for 64 characters, which a 64-bit value needs in base 2, the longest case.
  // No NUL is written; the returned count is the only length.
  const auto result = std::to_chars(digits, digits + 64, value, base);
  const int count = static_cast<int>(result.ptr - digits);
  if (letter_base == 'A') {
    for (int i = 0; i < count; ++i) {
      if (digits[i] >= 'a') digits[i] = static_cast<char>(digits[i] - 'a' + 'A');
    }
  }
  return count;
}

// Takes exactly one argument from the list and widens it to 64 bits. Signed values are
// sign-extended, so convertInteger() can test for a negative number the same way for every size.
std::uint64_t takeInteger(const Conversion& conv, bool is_signed, FormatArgs& args) {
  switch (conv.size) {
    case ArgSize::k64:
      return static_cast<std::uint64_t>(va_arg(args.list, long long));
    case ArgSize::k16: {
      // A short is promoted to int on its way through "...", so an int is fetched and cut back to
      // 16 bits: 0x1FFFF becomes 0xFFFF, which is -1 signed and 65535 unsigned.
      const auto low = static_cast<std::uint16_t>(va_arg(args.list, int));
      return is_signed ? static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int16_t>(low))) : low;
    }
    default: {
      const auto word = static_cast<std::uint32_t>(va_arg(args.list, int));
      return is_signed ? static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(word))) : word;
    }
  }
}

void putPadded(FormatOutput& out, const Conversion& conv, const char* text, int length) {
  // A width that was not given is -1 and never exceeds the length, so it needs no test of its own.
  const int padding = conv.width > length ? conv.width - length : 0;
  if (!conv.left) out.putRepeated(' ', padding);
  out.put(text, static_cast<std::size_t>(length));
  if (conv.left) out.putRepeated(' ', padding);
}

}  // namespace

void convertInteger(FormatOutput& out, const Conversion& conv, char letter, FormatArgs& args) {
  const bool is_signed = letter == 'd' || letter == 'i';
  const int base = letter == 'o' ? 8 : (letter == 'x' || letter == 'X' ? 16 : 10);
  const std::uint64_t value = takeInteger(conv, is_signed, args);
  const bool negative = is_signed && static_cast<std::int64_t>(value) < 0;
  // Subtracting in unsigned arithmetic also gives the right magnitude for the lowest 64-bit value,
  // whose signed negation would overflow.
  const std::uint64_t magnitude = negative ? 0 - value : value;

  char digits[64];
  // Zero with an explicit precision of 0 prints no digits at all; sign and padding still come out.
  const int digit_count = value == 0 && conv.precision == 0 ? 0 : numberToText(digits, magnitude, base, letter == 'X' ? 'A' : 'a');
  const char sign = negative ? '-' : (is_signed ? conv.sign : 0);
  const int sign_length = sign != 0 ? 1 : 0;
  const char* prefix = conv.alternate && value != 0 && base == 16 ? (letter == 'X' ? "0X" : "0x") : "";
  const int prefix_length = static_cast<int>(std::strlen(prefix));

  int zeros = 0;
  // A given precision overrules the zero flag: "%08.3d" of 5 gives five spaces and "005". Without
  // one the zeros fill the width behind the sign, so "%05d" of -42 has 3 characters used, 2 zeros
  // added, and gives "-0042".
  if (conv.precision >= 0) {
    zeros = conv.precision > digit_count ? conv.precision - digit_count : 0;
  } else if (conv.zero_pad && !conv.left && conv.width > 0) {
    const int used = prefix_length + sign_length + digit_count;
    zeros = conv.width > used ? conv.width - used : 0;
  }
  // The octal mark is a leading zero, added only if precision or width brought none: "%#o" of 8
  // gives "010".
  if (conv.alternate && base == 8 && value != 0 && zeros == 0 && (digit_count == 0 || digits[0] != '0')) zeros = 1;

  const int length = prefix_length + sign_length + zeros + digit_count;
  const int padding = conv.width > length ? conv.width - length : 0;
  if (!conv.left) out.putRepeated(' ', padding);
  out.put(prefix, static_cast<std::size_t>(prefix_length));
  if (sign != 0) out.put(sign);
  out.putRepeated('0', zeros);
  out.put(digits, static_cast<std::size_t>(digit_count));
  if (conv.left) out.putRepeated(' ', padding);
}

// pointerToHex: upper-case digits, at least eight of them, no prefix.
void convertPointer(FormatOutput& out, const Conversion& conv, FormatArgs& args) {
  const auto value = reinterpret_cast<std::uintptr_t>(va_arg(args.list, void*));
  char digits[64];
  const int count = numberToText(digits, value, 16, 'A');
  char text[64];
  // 0x1234 has four digits and gets four zeros: "00001234". Longer values keep all their digits.
  const int zeros = count < 8 ? 8 - count : 0;
  std::memset(text, '0', static_cast<std::size_t>(zeros));
  std::memcpy(text + zeros, digits, static_cast<std::size_t>(count));
  putPadded(out, conv, text, zeros + count);
}

void convertCharacter(FormatOutput& out, const Conversion& conv, char letter, FormatArgs& args) {
  // An "l" makes either letter wide, even beside an "h"; an "h" alone makes "C" narrow.
  const bool wide = conv.l_given || (letter == 'C' && !conv.h_given);
  const int argument = va_arg(args.list, int);
  char c;
  int length = 1;
  if (wide) {
    const int converted = platform::Cp1252Byte(static_cast<char16_t>(argument));
    c = static_cast<char>(converted);
    // A character without a byte in the code page prints as nothing, but the padding still fills
    // the width.
    if (converted < 0) length = 0;
  } else {
    c = static_cast<char>(argument);  // the low byte, also when it is 0
  }
  // The length is passed along because the character may be NUL, which must be written and counted
  // like any other.
  putPadded(out, conv, &c, length);
}

void convertText(FormatOutput& out, const Conversion& conv, char letter, FormatArgs& args) {
  static constexpr char kNull[] = "(null)";
  static constexpr char16_t kWideNull[] = u"(null)";
  const bool wide = conv.l_given || (letter == 'S' && !conv.h_given);
  // Precision caps the characters taken from the text; without one the limit is out of reach.
  const std::size_t limit = conv.precision >= 0 ? static_cast<std::size_t>(conv.precision) : SIZE_MAX;
  if (!wide) {
    const char* text = va_arg(args.list, const char*);
    if (text == nullptr) text = kNull;
    putPadded(out, conv, text, static_cast<int>(strLengthN(text, limit)));
    return;
  }
  const char16_t* text = va_arg(args.list, const char16_t*);
  if (text == nullptr) text = kWideNull;
  // Counted first so that the padding is known; converted while writing, so
  // any length passes through without a fixed work area.
  std::size_t length = 0;
  while (length < limit && text[length] != 0 && platform::Cp1252Byte(text[length]) >= 0) ++length;
  const int padding = conv.width > static_cast<int>(length) ? conv.width - static_cast<int>(length) : 0;
  if (!conv.left) out.putRepeated(' ', padding);
  // The count above stopped at the first character that has no byte, so each conversion here
  // yields one.
  for (std::size_t i = 0; i < length; ++i) out.put(static_cast<char>(platform::Cp1252Byte(text[i])));
  if (conv.left) out.putRepeated(' ', padding);
}

}  // namespace BVC::detail
