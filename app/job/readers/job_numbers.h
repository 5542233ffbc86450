// The real numbers of job files as ParseReal reads them, with the short ones
// that make up nearly all of a job worked out directly.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/number_text.h"

// Exactly ParseReal(text). A sign, at most 15 digits and one point need no
// general conversion: the digits and the power of ten are exact doubles, and
// one division rounds correctly, as ParseReal does.
inline double ParseJobReal(std::string_view text) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  constexpr int kMaxDigits = 15;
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
    if (digits == kMaxDigits) return ParseReal(text);
    mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  }
  if (p < end && *p == '.') {
    for (++p; p < end && IsDigit(*p); ++p, ++digits, ++fraction) {
      if (digits == kMaxDigits) return ParseReal(text);
      mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    }
  }
  if (digits == 0) return 0.0;  // "", "-", ".": no number, and no sign either
  double value = static_cast<double>(mantissa);
  if (fraction > 0) value /= kPowersOfTen[fraction];
  return negative ? -value : value;
}
