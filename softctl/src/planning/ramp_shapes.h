// The ramp shapes 1..4: 1024 values each, indexed by the elapsed share of the
// ramp time in 1024ths, giving the share of the top speed reached (1024 =
// full speed). Shapes 1..3 are built in; shape 4 comes from the ramp file.
#pragma once

#include <array>
#include <cstdint>

namespace tvlink {

inline constexpr int32_t kRampShapeEntries = 1024;
inline constexpr int32_t kFullShare = 1024;
inline constexpr int32_t kLoadedShape = 4;

using RampShape = std::array<int16_t, kRampShapeEntries>;

// shape 1..4; any other value gives shape 1.
const RampShape& ramp_shape(int32_t shape);
// The table of shape 4, filled by the ramp file reader.
RampShape& loaded_ramp_shape();

}  // namespace tvlink
