// Decimal floating-point numbers read from a text stream without the C
// library (and so without the locale): the digits as an integer in
// extended precision, scaled by the power of ten the fraction and the
// exponent give, and clamped to the target's finite range.
#pragma once

#include <bvc/char_class.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace BVC::detail {

// The exponent's digits stop counting beyond this; the decimal exponent stays within ten times it.
inline constexpr long kExponentDigitsLimit = 49320;
inline constexpr long kDecimalExponentLimit = 493200;
// Below and above these the value is 0 or infinite before any scaling.
inline constexpr long kSmallestDecimalExponent = -4931;
inline constexpr long kLargestDecimalExponent = 4933;

// 10 to the power n (n >= 0) by repeated squaring.
inline long double powerOfTen(long n) {
  long double result = 1.0L;
  long double square = 10.0L;
  for (; n > 0; n >>= 1) {
    if ((n & 1) != 0) result *= square;
    square *= square;
  }
  return result;
}

// An optional sign, digits, an optional "." with fraction digits and, after
// any digit, an optional exponent. nullopt when no digit came.
template <class Stream>
std::optional<long double> readDecimalFloat(Stream& stream) {
  bool negative = false;
  if (stream.peek() == '+' || stream.peek() == '-') negative = stream.get() == '-';
  long double digits = 0.0L;
  long exponent = 0;
  bool any_digit = false;
  while (charIsDigit(stream.peek())) {
    digits = digits * 10.0L + (stream.get() - '0');
    any_digit = true;
  }
  if (stream.peek() == '.') {
    stream.skip();
    while (charIsDigit(stream.peek())) {
      digits = digits * 10.0L + (stream.get() - '0');
      --exponent;
      any_digit = true;
    }
  }
  if (!any_digit) return std::nullopt;
  if (stream.peek() == 'e' || stream.peek() == 'E') {
    stream.skip();
    bool exponent_negative = false;
    if (stream.peek() == '+' || stream.peek() == '-') exponent_negative = stream.get() == '-';
    long written = 0;
    while (charIsDigit(stream.peek())) {
      const int digit = stream.get() - '0';
      if (written <= kExponentDigitsLimit) written = written * 10 + digit;
    }
    exponent += exponent_negative ? -written : written;
  }
  exponent = std::clamp(exponent, -kDecimalExponentLimit, kDecimalExponentLimit);
  long double value;
  if (digits == 0.0L || exponent < kSmallestDecimalExponent) {
    value = 0.0L;
  } else if (exponent >= kLargestDecimalExponent) {
    value = std::numeric_limits<long double>::infinity();
  } else {
    value = exponent >= 0 ? digits * powerOfTen(exponent) : digits / powerOfTen(-exponent);
  }
  return negative ? -value : value;
}

// The value within the target type's finite range, its sign kept.
template <class T>
T clampToFinite(long double value) {
  const long double largest = std::numeric_limits<T>::max();
  if (std::isnan(value)) return 0;
  if (value > largest) return std::numeric_limits<T>::max();
  if (value < -largest) return -std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

}  // namespace BVC::detail
