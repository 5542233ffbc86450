// Writing the digits of numbers backwards into a caller's buffer.
#include <bvc/char_class.h>
#include <bvc/number_text.h>

#include <charconv>
#include <cstring>

namespace BVC {
namespace {

// Places a number's digits so that they end just before a fixed point: the terminator goes to end
// itself and the result points at the first digit. The caller provides the room in front of end.
// The exported functions only choose base and letter case.
char* digitsBackward(char* end, std::uint64_t value, int base, bool upper_case) {
  // The largest 64-bit value takes 20 decimal digits, so to_chars cannot run out of room.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, base);
  const auto count = static_cast<std::size_t>(result.ptr - digits);
  if (upper_case) {
    for (std::size_t i = 0; i < count; ++i) digits[i] = static_cast<char>(charToUpper(digits[i]));
  }
  *end = '\0';
  char* first = end - count;
  std::memcpy(first, digits, count);
  return first;
}

}  // namespace

char* decimalTextBackward(char* end, std::uint32_t value) { return digitsBackward(end, value, 10, false); }
char* hexTextBackward(char* end, std::uint32_t value, bool upper_case) {
  return digitsBackward(end, value, 16, upper_case);
}
char* decimalTextBackward64(char* end, std::uint64_t value) { return digitsBackward(end, value, 10, false); }
char* hexTextBackward64(char* end, std::uint64_t value, bool upper_case) {
  return digitsBackward(end, value, 16, upper_case);
}

}  // namespace BVC
