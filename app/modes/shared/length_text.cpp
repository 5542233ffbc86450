// Lengths as millimetre and display-unit text.
#include "modes/shared/length_text.h"

#include <charconv>
#include <cstdio>

#include "core/params/units.h"

std::string MillimetreText(int64_t value_um) {
  const bool negative = value_um < 0;
  // Negating in unsigned arithmetic keeps the lowest int64_t value from overflowing.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value_um) : static_cast<uint64_t>(value_um);
  char text[32];
  // The sign is written separately because -500 has 0 whole millimetres, and a plain 0 would lose
  // the minus.
  std::snprintf(text, sizeof text, "%s%llu.%03llu", negative ? "-" : "",
                static_cast<unsigned long long>(magnitude / 1000), static_cast<unsigned long long>(magnitude % 1000));
  return text;
}

std::string DisplayLengthText(int64_t length_um) {
  char digits[32];
  const double shown = LengthToDisplay(static_cast<double>(length_um) * 0.001);
  const auto end = std::to_chars(digits, digits + sizeof digits, shown, std::chars_format::fixed, 3).ptr;
  std::string text(digits, end);
  // A shown value of 1.5 gives "1.500", five characters, so one space goes in front.
  if (text.size() < 6) text.insert(0, 6 - text.size(), ' ');
  return text;
}
