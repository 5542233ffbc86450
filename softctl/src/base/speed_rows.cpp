// Storage of the speed rows and the planners' current row.
#include "base/speed_rows.h"

#include <numbers>

namespace tvlink {
namespace {

// Keeps a single shared table that callers change in place through references; a zero in built is
// what tells that a row's intervals are stale.
std::array<SpeedRow, kSpeedRowCount> g_rows;
int32_t g_planner_row = 0;

}  // namespace

// Precondition: index is 0..99, since the cast turns -1 into a huge index.
SpeedRow& speed_row(int32_t index) { return g_rows[static_cast<std::size_t>(index)]; }

bool valid_speed_row(int32_t index) { return index >= 0 && index < kSpeedRowCount; }

void mark_all_speed_rows() {
  for (SpeedRow& row : g_rows) row.built = 0;
}

void set_corner_angle(int32_t index, int32_t degrees) {
  SpeedRow& row = speed_row(index);
  row.corner_angle_degrees = degrees;
  row.corner_angle_radians = degrees * std::numbers::pi / 180.0;
}

void reset_speed_rows() {
  for (SpeedRow& row : g_rows) {
    // A changed speed makes the derived intervals stale, so built goes to 0 with it.
    row.speed = kDefaultRowSpeed;
    row.built = 0;
  }
}

int32_t planner_speed_row() { return g_planner_row; }

void set_planner_speed_row(int32_t index) {
  if (valid_speed_row(index)) g_planner_row = index;
}

}  // namespace tvlink
