// The job mode's direction-change tests between consecutive moves: in the
// XY plane and of the slope against Z. Each remembers its last direction
// and publishes the change for the corner braking.
#pragma once

#include <cstdint>

namespace tvlink {

// True when the XY direction of (dx, dy) turns by more than the speed row's
// corner angle; a move without XY motion changes nothing.
bool corner_angle_xy(int32_t dx, int32_t dy, int32_t row);
// The same for the slope of (max(|dx|, |dy|), dz).
bool corner_angle_slope(int32_t dx, int32_t dy, int32_t dz, int32_t row);

}  // namespace tvlink
