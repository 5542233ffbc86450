// Per-axis homing settings of the configuration: approach direction, the
// three speed rows of approach, release and offset move, and the reference
// offset; and the record the reference runs leave.
#pragma once

#include <array>
#include <cstdint>

#include "base/axes.h"

namespace tvlink {

struct HomingSettings {
  int32_t direction_flag = 0;                    // 1: approach towards positive positions
  std::array<int32_t, 3> speed_rows{99, 99, 99};  // row indices 0..99
  int32_t reference_offset = 0;                   // length units with PW, else steps
};

HomingSettings& homing_settings(int axis);
void reset_homing_settings();

// Per axis the position found by its last reference run, and how many runs
// were recorded (0..2). It lives as long as the library.
struct HomingRecord {
  std::array<int32_t, kAxisCount> positions_steps{};
  int32_t run_counter = 0;
};

HomingRecord& homing_record();

}  // namespace tvlink
