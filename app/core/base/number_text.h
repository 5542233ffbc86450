// Numbers of text (job files, the program's own files, controller replies),
// read the same in every locale.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }
// A character of a number token: a digit, a sign or the decimal point.
constexpr bool IsNumberChar(int c) { return IsDigit(c) || c == '+' || c == '-' || c == '.'; }

// The leading real number of text as the C library's atof reads the digits of
// a reader's number token: optional sign, digits, optional point and digits;
// reading stops at the first other character ("1-2" is 1); no number gives 0.
// The decimal point is always '.'.
double ParseReal(std::string_view text);
// The leading whole number as atol reads it: optional sign and digits, any
// fraction dropped ("12.7" is 12); limited to the 32-bit range.
int32_t ParseInteger(std::string_view text);

// Truncation toward zero into 32 bits; values beyond the range saturate, NaN gives 0.
// Inline: the passes over a converted job call it for every axis of every move.
inline int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}
