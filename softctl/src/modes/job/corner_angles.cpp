// Direction-change tests of the job mode.
#include "modes/job/corner_angles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "base/speed_rows.h"
#include "modes/job/job_state.h"
#include "planning/contour_inputs.h"

namespace tvlink {
namespace {


// The exact directions of the axis-parallel and diagonal moves, so that
// rounding never makes a straight line look like a corner.
double direction_radians(int64_t dx, int64_t dy) {
  if (dx == 0) return dy > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
  if (dy == 0) return dx > 0 ? 0.0 : std::numbers::pi;
  if (dx == dy) return dx > 0 ? std::numbers::pi / 4 : -3 * std::numbers::pi / 4;
  if (dx == -dy) return dy > 0 ? 3 * std::numbers::pi / 4 : -std::numbers::pi / 4;
  return std::atan2(static_cast<double>(dy), static_cast<double>(dx));
}

// Stores the change against previous and the new direction there; true when
// the change exceeds the row's threshold.
bool direction_change(int64_t first, int64_t second, int32_t row, double& previous, double& change_out) {
  const double direction = direction_radians(first, second);
  double change = std::fabs(direction - previous);
  if (change > std::numbers::pi) change = 2 * std::numbers::pi - change;
  change_out = change;
  previous = direction;
  return valid_speed_row(row) && change > speed_row(row).corner_angle_radians;
}

}  // namespace

bool corner_angle_xy(int32_t dx, int32_t dy, int32_t row) {
  if (dx == 0 && dy == 0) return false;
  return direction_change(dx, dy, row, job_state().previous_direction_radians,
                          contour_inputs().xy_change_radians);
}

bool corner_angle_slope(int32_t dx, int32_t dy, int32_t dz, int32_t row) {
  const int64_t horizontal = std::max(std::llabs(int64_t{dx}), std::llabs(int64_t{dy}));
  if (horizontal == 0 && dz == 0) return false;
  return direction_change(horizontal, dz, row, job_state().previous_slope_radians,
                          contour_inputs().slope_change_radians);
}

}  // namespace tvlink
