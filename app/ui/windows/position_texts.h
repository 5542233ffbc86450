// The texts of the position window: an axis's machine position and its
// workpiece position (from the axis's zero point) in the display unit,
// "%6.3f" in every locale.
#pragma once

#include <cstdint>
#include <string>

struct TPositionTexts {
  std::string machine;
  std::string workpiece;
};

// Axis 0..3 (X, Y, Z, fourth) at position_um; the zero point is parameter
// UX, UY, UZ or X4U.
TPositionTexts PositionTexts(int32_t axis, int32_t position_um);

// "%6.3f" of a value, always with a decimal point.
std::string FixedText3(double value);
