// The 100 speed rows (index 0..99, numbered 1..100 on the command lines):
// path speed, corner angle threshold and the per-axis step intervals derived
// when a move first uses the row; and the row the planners use next.
#pragma once

#include <array>
#include <cstdint>

#include "base/axes.h"

namespace tvlink {

inline constexpr int32_t kSpeedRowCount = 100;
inline constexpr int32_t kDefaultRowSpeed = 1000;

struct SpeedRow {
  int32_t speed = kDefaultRowSpeed;  // length units per second
  int32_t built = 0;                 // 0, or the leading axis + 1 the intervals were derived for
  int32_t corner_angle_degrees = 0;
  double corner_angle_radians = 0.0;
  std::array<uint32_t, kAxisCount> intervals{};  // planning-time units (1/596000 s)
};

// index 0..99.
SpeedRow& speed_row(int32_t index);
bool valid_speed_row(int32_t index);
// The intervals of every row are derived again before their next use.
void mark_all_speed_rows();
void set_corner_angle(int32_t index, int32_t degrees);
// Speed 1000 and not built in every row; the angles stay.
void reset_speed_rows();

// The row the planners build their next move from, set by the interpreters
// (a row index 0..99; other values are refused and leave it unchanged).
int32_t planner_speed_row();
void set_planner_speed_row(int32_t index);

}  // namespace tvlink
