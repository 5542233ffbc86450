// Position texts of the position window.
#include "ui/windows/position_texts.h"

#include <array>
#include <charconv>

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/params/units.h"

namespace {

// Formats one axis position twice, as it stands and as the distance from the axis's zero-point
// parameter. Both go from micrometres to millimetres, then through LengthToDisplay and FixedText3.
constexpr std::array<int32_t, 4> kZeroPoints = {param::UX, param::UY, param::UZ, param::X4U};
constexpr std::size_t kFieldWidth = 6;

}  // namespace

std::string FixedText3(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  std::string text(buffer, result.ptr);
  // Pads on the left to six characters: 1.5 becomes " 1.500", while 1234.5 stays "1234.500".
  if (text.size() < kFieldWidth) text.insert(0, kFieldWidth - text.size(), ' ');
  return text;
}

TPositionTexts PositionTexts(int32_t axis, int32_t position_um) {
  // An axis outside 0..3 gets zero point 0, so both texts agree.
  const int32_t zero = axis >= 0 && axis < 4 ? Param(kZeroPoints[static_cast<std::size_t>(axis)]) : 0;
  // In double: the difference of two 32-bit values may not fit 32 bits.
  return {FixedText3(LengthToDisplay(position_um * 0.001)),
          FixedText3(LengthToDisplay((static_cast<double>(position_um) - zero) * 0.001))};
}
