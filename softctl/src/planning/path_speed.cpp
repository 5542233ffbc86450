// Vector correction and the rotary and curvature adaptations of the target
// interval.
#include "planning/path_speed.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "base/axis_setup.h"
#include "base/controller_params.h"
#include "planning/contour_inputs.h"
#include "planning/ramp_follower.h"
#include "planning/ramp_tables.h"
#include "steps/rotary_axis.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

// Lengthens the follower's target interval where the path needs a lower speed than the speed row
// asks for; a longer interval means slower. adapt_path_speed takes a new move through the rotary
// adaptation, the curvature adaptation and the vector correction, and keeps the result from
// falling below the row's own interval. The two adaptations estimate a radius and damp their
// reaction over successive moves, so g_path carries previous targets, counters and radii from move
// to move and the order of moves matters. The vector factor, by contrast, holds for one move and
// must be cleared before the next.
constexpr int32_t kVectorCorrectionBit = 1;  // DY
constexpr int32_t kCurvatureBit = 2;
constexpr int32_t kRotaryBit = 4;
constexpr int64_t kRatioScale = 128;  // 128 = 100 %
constexpr int64_t kFactorScale = 1000;
constexpr int64_t kLongestRotaryInterval = 13000;

// Lower bound of each band of 1000 x larger / smaller and the factor of the
// band: 1000 x sqrt(1 + (1000 / upper bound)^2), truncated.
struct VectorBand {
  int64_t lowest_ratio;
  int32_t factor;
};
// Must stay in descending order, since the first band reached by the ratio is taken; the bound 0
// catches the rest.
constexpr VectorBand kVectorBands[] = {
    {5001, 1000}, {3572, 1019}, {2858, 1038}, {2440, 1059}, {2175, 1080}, {1962, 1100}, {1819, 1122},
    {1696, 1141}, {1588, 1161}, {1516, 1181}, {1430, 1198}, {1371, 1220}, {1300, 1238}, {1251, 1262},
    {1206, 1280}, {1164, 1299}, {1125, 1318}, {1088, 1338}, {1054, 1358}, {1021, 1379}, {1001, 1400},
    {0, 1414},
};

// The hold counters delay a large change by one move and the run counters delay a moderate one by
// several, separately for each direction. A hold of 1 means that the next such move is acted on.
struct Counters {
  int32_t hold_small = 0;
  int32_t hold_large = 0;
  int32_t hold_faster = 0;
  int32_t hold_slower = 0;
  int32_t run_faster = 0;
  int32_t run_slower = 0;

  // Set to 1, this lets the next large change through at once, as after a standstill.
  void hold_all(int32_t value) { hold_small = hold_large = hold_faster = hold_slower = value; }
  void clear_runs() { run_faster = run_slower = 0; }
};

struct Adaptation {
  int64_t previous_target = 1;
  Counters counters;
};

struct CurvatureMemory {
  // Set at a standstill: the next radius between RMIN and RMAX sets the speed without damping.
  bool first_move = true;
  bool radii_empty = true;
  int64_t last_radius = 0;
  int64_t radius_before = 0;
};

struct PathSpeedState {
  PathSpeedLimits limits;
  Adaptation rotary;
  Adaptation curvature;
  CurvatureMemory memory;
  int32_t cached_factor = 0;  // 0: not computed for this move
  // Written by vector_speed_factor as a side effect and valid together with cached_factor.
  int64_t larger_count = 0;
};

PathSpeedState g_path;

// The move's half XY path length in steps.
int64_t half_path_steps(int64_t a, int64_t b) {
  if (g_path.cached_factor == 0) g_path.cached_factor = vector_speed_factor(a, b);
  // The factor is in thousandths, hence 2000 for the half: 300 and 200 steps give 300 * 1198 /
  // 2000 = 179, against an exact 180.3.
  return g_path.larger_count * g_path.cached_factor / 2000;
}

// |quotient| as a radius; what does not fit (a turn of almost nothing, or a
// non-finite quotient) counts as the cap.
int64_t capped_radius(double quotient, int64_t cap) {
  const double magnitude = std::fabs(quotient);
  // Compared as a double before the cast, because converting a value that does not fit in int64_t
  // is undefined.
  if (!std::isfinite(magnitude) || magnitude >= static_cast<double>(cap)) return cap;
  return static_cast<int64_t>(magnitude);
}

int64_t divisor(int64_t value) { return value != 0 ? value : 1; }

// The damped decision between the candidate interval and the previous target.
void decide(Adaptation& adaptation, int64_t candidate, int64_t& target) {
  const PathSpeedLimits& limits = g_path.limits;
  const int64_t previous = adaptation.previous_target;
  Counters& c = adaptation.counters;
  const bool faster = candidate < previous;
  // Larger over smaller in both directions, so 128 means no change: from 200 to 300 gives 192, or
  // 150 %.
  const int64_t ratio = faster ? previous * kRatioScale / divisor(candidate)
                               : candidate * kRatioScale / divisor(previous);
  int32_t& hold = faster ? c.hold_faster : c.hold_slower;
  int32_t& run = faster ? c.run_faster : c.run_slower;
  if (ratio > limits.upper_ratio) {
    if (hold == 1) {
      // A second large change in the same direction is accepted, but never with a shorter interval
      // than the target passed in.
      target = std::max(target, candidate);
      hold = 0;
    } else {
      ++hold;
      target = previous;
    }
    ++run;
  } else if (ratio > limits.lower_ratio) {
    // With a run_count of 3 and the run at 0, three moderate changes keep the previous target and
    // the fourth is taken.
    if (run == limits.run_count) {
      target = std::max(target, candidate);
      run = 0;
    } else {
      target = previous;
      ++run;
    }
    hold = 0;
  } else {
    // Too small a change to follow; it also breaks any run.
    target = previous;
    run = hold = 0;
  }
  // A change in one direction restarts the counting for the other, so only an unbroken sequence
  // takes effect.
  if (faster) {
    c.run_slower = c.hold_slower = 0;
  } else {
    c.run_faster = c.hold_faster = 0;
  }
  // A radius within the limits interrupts a sequence of radii outside them.
  c.hold_small = c.hold_large = 0;
}

// A radius outside RMIN..RMAX changes the speed only on the second such
// move in a row: the first keeps the previous target and counts itself in
// hold and run. Every other counter restarts. True on the second move.
bool second_outside_radius(Adaptation& adaptation, int64_t& target, int32_t Counters::*hold,
                           int32_t Counters::*run) {
  Counters& c = adaptation.counters;
  const bool second = c.*hold == 1;
  Counters next;
  // After a second move all counters are 0, so a third counts as a first again and keeps the
  // target reached by the second.
  if (!second) {
    next.*hold = c.*hold + 1;
    next.*run = c.*run + 1;
    target = adaptation.previous_target;
  }
  c = next;
  return second;
}

// Radius below RMIN: true on the move that the caller slows down.
bool small_radius(Adaptation& adaptation, int64_t& target) {
  return second_outside_radius(adaptation, target, &Counters::hold_small, &Counters::run_slower);
}

// Radius above RMAX: the second such move keeps its faster target.
void large_radius(Adaptation& adaptation, int64_t& target) {
  second_outside_radius(adaptation, target, &Counters::hold_large, &Counters::run_faster);
}

// Interval from the start interval at RMIN to the minimum interval at RMAX.
int64_t interval_at_radius(int64_t radius) {
  const MoveSpans& spans = move_spans();
  const int64_t start = axis_ramp(current_ramp_class()).start_interval;
  // With a start interval of 2000, RMIN 100, ramp_span 1500 and radius_span 300, a radius of 200
  // gives 2000 - 100 * 1500 / 300 = 1500. Below RMIN the difference turns negative and the
  // interval exceeds the start interval: a radius of 40 gives 2300.
  return start - (radius - param(Param::RMIN)) * spans.ramp_span / divisor(spans.radius_span);
}

void vector_correction(int64_t& target, int64_t a, int64_t b) {
  if (g_path.cached_factor == 0) g_path.cached_factor = vector_speed_factor(a, b);
  // The interval belongs to the leading axis, but a diagonal step covers more path. With equal X
  // and Y counts 500 becomes 707, which keeps the speed along the path.
  target = target * g_path.cached_factor / kFactorScale;
}

void rotary_adaptation(int64_t& target, int64_t a, int64_t b, int32_t dz) {
  Adaptation& rotary = g_path.rotary;
  Counters& c = rotary.counters;
  if (get_drained()) c.hold_all(1);
  // Nothing to adapt: the target stays as it is, and the counters are primed so that the next turn
  // is followed at once.
  if (dz == 0 || param(Param::M2TZ) <= 0 || contour_inputs().start_wait_suppressed) {
    c.clear_runs();
    c.hold_all(1);
    return;
  }
  const int64_t rmax = param(Param::RMAX);
  const int64_t rmin = param(Param::RMIN);
  const int64_t half_path = half_path_steps(a, b);
  // A path this long gets no adaptation. Here the counters go to 0, so a change after it is damped
  // again.
  if (half_path >= (rmax >> 2)) {
    c = Counters{};
    return;
  }
  const double turn = dz * g_path.limits.rotary_radians_per_step;
  // Half the chord divided by the sine of half the turn, written as a cosine: 100 steps and 0.2
  // radians give 1001. Without a turn the radius is set just above RMAX and takes that branch.
  const int64_t radius = turn == 0.0 ? rmax + 1
                                     : capped_radius(half_path / std::cos((std::numbers::pi - turn) / 2), rmax + 1);
  if (radius < rmin) {
    if (small_radius(rotary, target)) {
      const int64_t slowed = std::min(interval_at_radius(radius) * param(Param::RST), kLongestRotaryInterval);
      // RST may only slow the move further, never shorten the interval.
      if (slowed > target) target = slowed;
    }
  } else if (radius > rmax) {
    large_radius(rotary, target);
  } else {
    decide(rotary, interval_at_radius(radius), target);
  }
  rotary.previous_target = target;
}

void curvature_adaptation(int64_t& target, int64_t a, int64_t b) {
  Adaptation& curvature = g_path.curvature;
  Counters& c = curvature.counters;
  CurvatureMemory& memory = g_path.memory;
  if (get_drained()) {
    c.hold_all(1);
    c.clear_runs();
    memory.first_move = true;
    memory.radii_empty = true;
  }
  // Also the way a standstill arrives here, as adapt_path_speed then passes zeros; first_move
  // stays set for the following move.
  if (a == 0 && b == 0) {
    c.clear_runs();
    c.hold_all(1);
    memory.radii_empty = true;
    return;
  }
  const int64_t rmax = param(Param::RMAX);
  const int64_t rmin = param(Param::RMIN);
  const int64_t half_path = half_path_steps(a, b);
  if (half_path >= (rmax >> 4)) {
    memory.radii_empty = true;
    c = Counters{};
    return;
  }
  int64_t radius = contour_inputs().arc_radius_units;
  // A known arc radius is used as it is and bypasses the averaging; otherwise the radius is
  // estimated from the change of direction.
  if (radius == 0) {
    const double change = contour_inputs().xy_change_radians;
    // The cap of twice RMAX applies before averaging, which limits how far one nearly straight
    // move can pull the mean.
    radius = change == 0.0 ? 2 * rmax
                           : capped_radius(2.0 * std::trunc(half_path / std::cos((std::numbers::pi - change) / 2)),
                                           2 * rmax);
    if (memory.radii_empty) {
      // Filling both places with the first radius makes the next mean start from it rather than
      // from 0.
      memory.last_radius = memory.radius_before = radius;
      memory.radii_empty = false;
    } else {
      const int64_t measured = radius;
      radius = (measured + memory.last_radius + memory.radius_before) / 3;
      memory.radius_before = memory.last_radius;
      // The measured radius is stored, not the mean, so each mean covers three measurements: 900,
      // 600 and 300 give 600.
      memory.last_radius = measured;
    }
  }
  const AxisRamp& lead = axis_ramp(current_ramp_class());
  if (radius < rmin) {
    if (small_radius(curvature, target)) target = lead.start_interval;
    memory.first_move = false;
  } else if (radius > rmax) {
    large_radius(curvature, target);
    memory.first_move = false;
    // Keeps radii from a nearly straight stretch out of the mean for the next curve.
    memory.radii_empty = true;
  } else {
    // Interpolated in speed: the start speed at RMIN, the row's speed at RMAX.
    const MoveSpans& spans = move_spans();
    const int64_t start_speed = kPlanningUnitsPerSecond / divisor(lead.start_interval);
    const int64_t speed = start_speed - (radius - rmin) * spans.speed_span / divisor(spans.radius_span);
    // The lower bound of 1 guards the division against a speed of 0 or below.
    const int64_t candidate = kPlanningUnitsPerSecond / std::max<int64_t>(speed, 1);
    if (memory.first_move) {
      target = candidate;
      memory.first_move = false;
      c.hold_large = c.hold_small = 0;
    } else {
      decide(curvature, candidate, target);
    }
  }
  curvature.previous_target = target;
}

// The follower's target through one adaptation step.
template <typename Step, typename... Args>
void on_follower_target(Step step, Args... args) {
  RampFollower& follower = ramp_follower();
  int64_t target = follower.target;
  step(target, args...);
  // Clamped first, since the follower's field is unsigned and has 32 bits.
  follower.target = static_cast<uint32_t>(std::clamp<int64_t>(target, 0, UINT32_MAX));
}

}  // namespace

PathSpeedLimits& path_speed_limits() { return g_path.limits; }

void refresh_path_speed_ratios() {
  PathSpeedLimits& limits = g_path.limits;
  // Turns a percentage of change into the 128-based scale used by decide: 50 gives (6400 + 12800)
  // / 100 = 192.
  limits.lower_ratio = (param(Param::RPMIN) * 128 + 12800) / 100;
  limits.upper_ratio = (param(Param::RPMAX) * 128 + 12800) / 100;
  limits.run_count = param(Param::RPANZ);
  limits.rnanz_copy = param(Param::RNANZ);
}

void refresh_rotary_factor() {
  const int32_t half_turn_steps = axis_setup(kRotaryAxis).resolution_numerator / 2;
  // With a numerator of 3600 one step turns pi / 1800 radians. A factor of 0 makes every turn 0,
  // which rotary_adaptation treats as a radius above RMAX.
  g_path.limits.rotary_radians_per_step = half_turn_steps > 0 ? std::numbers::pi / half_turn_steps : 0.0;
}

void reset_path_speed() {
  // The limits come from parameters and not from moves, so they outlive the reset.
  const PathSpeedLimits limits = g_path.limits;
  g_path = PathSpeedState{};
  g_path.limits = limits;
}

int32_t vector_speed_factor(int64_t a, int64_t b) {
  g_path.larger_count = std::max(a, b);
  // A move along one axis needs no correction, and the division below would meet a 0.
  if (a == 0 || b == 0) return static_cast<int32_t>(kFactorScale);
  // 300 and 200 steps give a ratio of 1500, which falls into the band from 1430 with the factor
  // 1198.
  const int64_t ratio = kFactorScale * std::max(a, b) / std::min(a, b);
  for (const VectorBand& band : kVectorBands) {
    if (ratio >= band.lowest_ratio) return band.factor;
  }
  return kVectorBands[std::size(kVectorBands) - 1].factor;
}

void clear_vector_factor() { g_path.cached_factor = 0; }

void apply_vector_factor(int64_t a, int64_t b) { on_follower_target(vector_correction, a, b); }

void adapt_speed_rotary(int64_t a, int64_t b, int32_t dz) { on_follower_target(rotary_adaptation, a, b, dz); }

void adapt_speed_curvature(int64_t a, int64_t b) { on_follower_target(curvature_adaptation, a, b); }

void adapt_path_speed(PlannerAxes axes, int64_t abs_dx, int64_t abs_dy, int32_t dz) {
  RampFollower& follower = ramp_follower();
  const int64_t row_target = follower.target;
  int64_t target = row_target;
  clear_vector_factor();
  const int32_t options = param(Param::DY);
  const int64_t start = axis_ramp(current_ramp_class()).start_interval;
  // Noted before the adaptations change the target; the limit to the start interval further down
  // depends on it.
  const bool ramp_applies = start > target;
  if (axes != PlannerAxes::kXy && start > target && (options & kRotaryBit) != 0) {
    rotary_adaptation(target, abs_dx, abs_dy, dz);
  }
  // Compared again, because the rotary adaptation may already have slowed the move to the start
  // speed or below.
  if (start > target && (options & kCurvatureBit) != 0) {
    if (get_drained()) {
      curvature_adaptation(target, 0, 0);
    } else {
      curvature_adaptation(target, abs_dx, abs_dy);
    }
  }
  // Never slower than the start speed where a ramp applied.
  if (axes != PlannerAxes::kXyz && ramp_applies && start < target) target = start;
  // Runs after the limit to the start interval, so a diagonal move can still end up slower than
  // that.
  if ((options & kVectorCorrectionBit) != 0) vector_correction(target, abs_dx, abs_dy);
  // The row's interval is applied last and wins over kLongestInterval, so no adaptation makes a
  // move faster than its row.
  follower.target = static_cast<uint32_t>(std::max(std::min<int64_t>(target, kLongestInterval), row_target));
}

}  // namespace tvlink
