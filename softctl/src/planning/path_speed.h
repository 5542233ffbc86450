// Path speed adaptation of the job mode: turns the leading axis's rate into
// the path rate (vector correction) and slows short moves on tight curves,
// estimated from a rotary Z axis or from the XY direction change and the arc
// radius, with damping from move to move. It only ever lengthens the target
// interval. Cycle thread only.
#pragma once

#include <cstdint>

namespace tvlink {

// Limits derived from the parameters when they are applied or changed.
struct PathSpeedLimits {
  int32_t lower_ratio = 166;  // (RPMIN x 128 + 12800) / 100, 128 = 100 %
  int32_t upper_ratio = 192;  // (RPMAX x 128 + 12800) / 100
  int32_t run_count = 3;      // RPANZ
  int32_t rnanz_copy = 3;     // RNANZ, kept for the read-back only
  double rotary_radians_per_step = 0.0;  // pi / (Z resolution numerator / 2)
};

PathSpeedLimits& path_speed_limits();
// RPMIN, RPMAX, RPANZ and RNANZ into the limits.
void refresh_path_speed_ratios();
// The rotary factor from the Z axis's resolution numerator.
void refresh_rotary_factor();
// Counters, previous targets and radius memory as at library load.
void reset_path_speed();

// The factor x 1000 by which a move of a and b XY steps is longer than its
// leading axis's count; records the larger count.
int32_t vector_speed_factor(int64_t a, int64_t b);
// Empties the per-move cache of the vector factor (a new move).
void clear_vector_factor();
// target x factor / 1000, the factor computed once per move.
void apply_vector_factor(int64_t a, int64_t b);
void adapt_speed_rotary(int64_t a, int64_t b, int32_t dz);
void adapt_speed_curvature(int64_t a, int64_t b);

enum class PlannerAxes { kXy, kXyz, kXyzu };
// The whole adaptation of a new move in the order its planner runs it.
void adapt_path_speed(PlannerAxes axes, int64_t abs_dx, int64_t abs_dy, int32_t dz);

}  // namespace tvlink
