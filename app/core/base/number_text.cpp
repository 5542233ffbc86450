// Locale-independent number reading.
#include "core/base/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Splits off an optional sign; returns the text after it.
std::string_view TakeSign(std::string_view text, bool& negative) {
  negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    // At most one sign goes: "--5" leaves "-5", which starts with no digit and so reads as 0.
    text.remove_prefix(1);
  }
  return text;
}

}  // namespace

double ParseReal(std::string_view text) {
  bool negative = false;
  text = TakeSign(text, negative);
  // Only digits and one point take part: no exponent, no second sign.
  std::size_t end = 0;
  while (end < text.size() && IsDigit(text[end])) ++end;
  if (end < text.size() && text[end] == '.') {
    ++end;
    while (end < text.size() && IsDigit(text[end])) ++end;
  }
  std::string_view number = text.substr(0, end);
  if (number.empty() || number == ".") return 0.0;
  double value = 0.0;
  // from_chars takes no leading '+', which is why the sign was split off and is put back at the
  // end.
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::fixed);
  // On a range error from_chars leaves value untouched, so a number too large would otherwise come
  // out as 0.
  if (result.ec == std::errc::result_out_of_range) value = std::numeric_limits<double>::infinity();
  return negative ? -value : value;
}

int32_t ParseInteger(std::string_view text) {
  bool negative = false;
  text = TakeSign(text, negative);
  int64_t value = 0;
  for (char c : text) {
    if (!IsDigit(c)) break;
    value = value * 10 + (c - '0');
    // Stopping here keeps value far from 64-bit overflow however many digits follow. The bound is
    // one above the maximum because the sign is not applied yet: 2147483648 becomes the exact
    // minimum with '-', and the maximum without.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) break;  // saturated below
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}
