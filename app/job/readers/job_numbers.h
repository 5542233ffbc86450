// The real numbers of job files as ParseReal reads them, with the short ones
// that make up nearly all of a job worked out directly.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/number_text.h"

// At most this many digits make an exact double, and so does every power of
// ten up to it.
inline constexpr int kExactRealDigits = 15;

// The value of digits with fraction of them after the point, read as
// mantissa (at most kExactRealDigits digits): exactly what ParseReal gives,
// as the digits and the power of ten are exact doubles and one division
// rounds correctly.
inline double ExactJobReal(uint64_t mantissa, int fraction, bool negative) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  double value = static_cast<double>(mantissa);
  if (fraction > 0) value /= kPowersOfTen[fraction];
  return negative ? -value : value;
}

// Exactly ParseReal(text). A sign, at most kExactRealDigits digits and one
// point need no general conversion.
inline double ParseJobReal(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  uint64_t mantissa = 0;
  int digits = 0;
  int fraction = 0;
  for (; p < end && IsDigit(*p); ++p, ++digits) {
    if (digits == kExactRealDigits) return ParseReal(text);
    mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  }
  if (p < end && *p == '.') {
    for (++p; p < end && IsDigit(*p); ++p, ++digits, ++fraction) {
      if (digits == kExactRealDigits) return ParseReal(text);
      mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    }
  }
  if (digits == 0) return 0.0;  // "", "-", ".": no number, and no sign either
  return ExactJobReal(mantissa, fraction, negative);
}
