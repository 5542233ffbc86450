// What the job mode publishes for the braking and path-speed rules of the
// planners: the direction changes of the last move, the radius of the arc
// being fed and its mode flags.
#pragma once

#include <cstdint>

namespace tvlink {

struct ContourInputs {
  double xy_change_radians = 0.0;     // direction change in the XY plane
  double slope_change_radians = 0.0;  // change of the slope against Z
  int32_t arc_radius_units = 0;       // integer part while an arc is fed, else 0
  bool start_wait_suppressed = false;
  bool start_at_speed = false;  // a move from rest starts at the first table speed reaching its target
};

ContourInputs& contour_inputs();

}  // namespace tvlink
