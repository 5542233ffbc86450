// Per-axis homing settings of the configuration: approach direction, the
// three speed rows of approach, release and offset move, and the reference
// offset.
#pragma once

#include <array>
#include <cstdint>

namespace tvlink {

struct HomingSettings {
  int32_t direction_flag = 0;                    // 1: approach towards positive positions
  std::array<int32_t, 3> speed_rows{99, 99, 99};  // row indices 0..99
  int32_t reference_offset = 0;                   // length units with PW, else steps
};

HomingSettings& homing_settings(int axis);
void reset_homing_settings();

}  // namespace tvlink
