// Micrometres as millimetre text with three decimals.
#include "modes/shared/millimetre_text.h"

#include <cstdio>

// Integer division splits the value, so no floating-point rounding or locale touches the digits.
std::string MillimetreText(int64_t value_um) {
  const bool negative = value_um < 0;
  // Negating as unsigned also covers INT64_MIN, whose positive counterpart int64_t cannot hold.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value_um) : static_cast<uint64_t>(value_um);
  char text[32];
  std::snprintf(text, sizeof text, "%s%llu.%03llu", negative ? "-" : "",
                static_cast<unsigned long long>(magnitude / 1000), static_cast<unsigned long long>(magnitude % 1000));
  return text;
}
