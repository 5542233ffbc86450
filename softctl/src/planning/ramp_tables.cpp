// Building the axis ramp tables and the intervals of a speed row.
#include "planning/ramp_tables.h"

#include <algorithm>

#include "base/axis_setup.h"
#include "base/controller_params.h"
#include "base/speed_rows.h"
#include "planning/ramp_shapes.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

// Turns axis speeds, ramp times and a shape into one table of step intervals per axis, shortest
// first, and turns a speed row into one interval per axis. Parameter changes only clear a built
// flag; build_ramp_table does the work when a move needs it and returns the leading axis's target
// interval. It derives the row first, then rebuilds marked axes in ascending order, because the
// last axis evens out the start intervals of the first three. Only then are the start delays and
// spans published.
constexpr uint32_t kShortestInterval = 24;
constexpr uint32_t kShortestPhaseInterval = 96;
// Keeps a clamped step interval numerically above the special entry kinds.
constexpr uint32_t kShortestStepInterval = kLastSpecialKind + 1;
constexpr int32_t kTopRampSpeed_steps_per_s = 24000;
constexpr double kLowestLinearStart_steps_per_s = 30.0;
constexpr double kMsPerSecond = 1000.0;
constexpr int kShareShift = 10;  // shares of 1024

std::array<AxisRamp, kAxisCount> g_ramps;
MoveSpans g_spans;

// A speed of zero or less becomes the longest interval instead of a division by zero.
int64_t divide_or_longest(int64_t numerator, int64_t denominator) {
  return denominator > 0 ? numerator / denominator : kLongestInterval;
}

// Appends intervals from the slow end; stops taking them when the table is full.
class TableFiller {
 public:
  explicit TableFiller(AxisRamp& ramp) : ramp_(ramp) {}
  void append(int64_t interval) {
    // The fill loops test for a full table only between groups of steps, so the surplus of a group
    // is dropped here.
    if (count_ < kRampTableSlots) ramp_.table[count_++] = static_cast<uint32_t>(interval);
  }
  bool full() const { return count_ >= kRampTableSlots; }
  // Shortest interval first.
  void finish() {
    // The fillers append from slow to fast, while ramp_find searches an ascending table.
    std::reverse(ramp_.table.begin(), ramp_.table.begin() + count_);
    ramp_.ramp = count_;
  }

 private:
  AxisRamp& ramp_;
  int32_t count_ = 0;
};

// Shape 0: the speed rises linearly over the ramp time, from at least 30
// steps/s; each millisecond contributes as many steps as its speed allows.
void fill_linear(TableFiller& filler, double top_steps_per_s, double ramp_ms) {
  const double per_ms = top_steps_per_s / ramp_ms;
  double elapsed_ms = 0.0;
  double speed = per_ms;
  if (speed < kLowestLinearStart_steps_per_s) {
    // A top of 6000 over 300 ms gains 20 steps/s per ms, so the ramp begins at 0.5 ms, where the
    // speed is 30.
    elapsed_ms = kLowestLinearStart_steps_per_s / per_ms - 1.0;
    speed = (elapsed_ms + 1.0) * per_ms;
  }
  while (speed <= top_steps_per_s && !filler.full()) {
    const double ms_per_step = kMsPerSecond / speed;
    // At 6000 steps/s a group is 6 steps, about one millisecond; below 2000 it is a single step.
    const int32_t steps = std::max(static_cast<int32_t>(speed / kMsPerSecond), 1);
    for (int32_t i = 0; i < steps; ++i) {
      // The interval follows the elapsed time even within a group: at 99 ms and 20 steps/s per ms
      // the speed is 2000 and the interval 298.
      filler.append(static_cast<int64_t>(kPlanningUnitsPerSecond / ((elapsed_ms + 1.0) * per_ms)));
      elapsed_ms += ms_per_step;
    }
    speed = (elapsed_ms + 1.0) * per_ms;
  }
}

// Zero entries at the silent start of a shape count as 1, so the speed can grow and the ramp time
// advance.
int32_t shape_share(const RampShape& shape, int32_t index) {
  return shape[index] != 0 ? shape[index] : 1;
}

// A top of 24000 at share 512 gives 12000. The floor of 1 keeps the later division valid when a
// low top speed shifts down to 0.
int64_t shaped_speed(int64_t top_steps_per_s, const RampShape& shape, int32_t index) {
  return std::max<int64_t>((top_steps_per_s * shape_share(shape, index)) >> kShareShift, 1);
}

// Shapes 1..4: the speed follows the shape over the ramp time. Once the
// shape index has reached its last entry the speed cannot change any more,
// so a shape that never reaches full speed ends there.
void fill_shaped(TableFiller& filler, const RampShape& shape, int64_t top_steps_per_s, double ramp_ms) {
  constexpr int32_t kLastIndex = kRampShapeEntries - 1;
  // The index reached after about one millisecond: 9 for a ramp of 100 ms, 0 for one of 1024 ms or
  // longer, and the last index for 1 ms.
  const int32_t first_index = std::clamp(static_cast<int32_t>(kRampShapeEntries / ramp_ms - 1.0), 0, kLastIndex);
  int64_t speed = shaped_speed(top_steps_per_s, shape, first_index);
  double elapsed_ms = 0.0;
  bool index_saturated = first_index == kLastIndex;
  while (speed < top_steps_per_s && !filler.full()) {
    const int64_t steps = std::max<int64_t>(speed / 1000, 1);
    for (int64_t i = 0; i < steps; ++i) {
      // The slow start of a shape can give very long intervals, which are capped here.
      filler.append(std::min<int64_t>(kPlanningUnitsPerSecond / speed, kLongestInterval));
      elapsed_ms += kMsPerSecond / static_cast<double>(speed);
    }
    // Tested after the group, so the last index still contributes its steps before the ramp ends.
    if (index_saturated) break;
    const double position = std::min(elapsed_ms * kRampShapeEntries / ramp_ms, static_cast<double>(kLastIndex));
    const int32_t index = static_cast<int32_t>(position);
    index_saturated = index == kLastIndex;
    speed = shaped_speed(top_steps_per_s, shape, index);
  }
}

int64_t top_ramp_speed_steps(int axis) {
  const int32_t top = axis_ramp(axis).speed;
  const int64_t steps = param(Param::PW) != 0 ? units_to_steps(top, axis) : top;
  // The cap of 24000 steps/s corresponds to 24 planning units, the same as kShortestInterval.
  return std::min<int64_t>(steps, kTopRampSpeed_steps_per_s);
}

void build_axis_table(int axis) {
  AxisRamp& ramp = g_ramps[axis];
  // finish() writes only the filled part, so values of an earlier, longer ramp must go first.
  ramp.table.fill(0);
  ramp.table_present = true;
  TableFiller filler(ramp);
  const int64_t top = top_ramp_speed_steps(axis);
  const double ramp_ms = param(axis_param(Param::RZ1, axis));
  // Without room between start and minimum interval, or without speed or time, the table stays
  // empty. finish() then sets the length to 0, which the ramp follower takes as running at the
  // target at once.
  if (ramp.minimum_interval < ramp.start_interval && top >= 1 && ramp_ms > 0.0) {
    const int32_t shape = param(Param::RP);
    if (shape == 0) {
      fill_linear(filler, static_cast<double>(top), ramp_ms);
    } else {
      fill_shaped(filler, ramp_shape(shape), top, ramp_ms);
    }
  }
  filler.finish();
}

void build_axis_ramp(int axis) {
  AxisRamp& ramp = g_ramps[axis];
  ramp.built = true;
  // The interval at a rate of one per second, in units or in steps; dividing it by a speed gives
  // that speed's interval, so 596000 at 2000 steps/s gives 298.
  const int64_t base = param(Param::PW) != 0 ? unit_rate_interval(axis) : kPlanningUnitsPerSecond;
  ramp.minimum_interval = clamp_interval(divide_or_longest(base, ramp.speed));
  set_class_min_delay(axis, ramp.minimum_interval);
  ramp.start_interval = clamp_interval(divide_or_longest(base, ramp.rampstart));
  if (axis == kAxisCount - 1) {
    // The slowest start of X, Y and Z becomes theirs; the 4th axis keeps its own.
    const uint32_t slowest = std::max({g_ramps[0].start_interval, g_ramps[1].start_interval, g_ramps[2].start_interval});
    for (int i = 0; i < kAxisCount - 1; ++i) g_ramps[i].start_interval = slowest;
  }
  build_axis_table(axis);
}

void derive_row_intervals(int32_t row_index, int32_t lead) {
  SpeedRow& row = speed_row(row_index);
  // Stored plus one, so that 0 can mean not derived even when X leads.
  row.built = lead + 1;
  set_corner_angle(row_index, row.corner_angle_degrees);
  for (int axis = 0; axis < kAxisCount; ++axis) {
    // The row's speed is held to each axis's own limit, so every entry is valid whichever axis
    // leads.
    const int64_t speed = std::min(row.speed, g_ramps[axis].speed);
    row.intervals[axis] = clamp_interval(divide_or_longest(unit_rate_interval(axis), speed));
  }
}

}  // namespace

AxisRamp& axis_ramp(int axis) { return g_ramps[axis]; }

MoveSpans& move_spans() { return g_spans; }

void mark_axis_ramp(int axis) { g_ramps[axis].built = false; }

void mark_all_axis_ramps() {
  for (int axis = 0; axis < kAxisCount; ++axis) mark_axis_ramp(axis);
}

void reset_axis_ramps_from_parameters() {
  for (int axis = 0; axis < kAxisCount; ++axis) {
    AxisRamp& ramp = g_ramps[axis];
    ramp.built = false;
    ramp.rampstart = param(axis_param(Param::SG1, axis));
    ramp.speed = param(axis_param(Param::MG1, axis));
  }
}

// Start and top speeds are kept; a length of 0 makes ramp searches find nothing until the next
// build.
void drop_axis_ramp_tables() {
  for (AxisRamp& ramp : g_ramps) {
    ramp.built = false;
    ramp.table_present = false;
    ramp.ramp = 0;
  }
}

// The order of the tests decides the result. Only with RES17 set and RES16 zero can a value below
// 24 pass, down to kShortestStepInterval, which also catches zero and negative input.
uint32_t clamp_interval(int64_t interval) {
  if (interval > kLongestInterval) return kLongestInterval;
  if (interval < kShortestInterval && param(Param::RES17) == 0) return kShortestInterval;
  if (param(Param::RES16) != 0 && interval < kShortestPhaseInterval) return kShortestPhaseInterval;
  return static_cast<uint32_t>(std::max<int64_t>(interval, kShortestStepInterval));
}

// Interval at one unit per second: a reduced resolution of 400/1 gives 1490. An axis without a
// resolution gets the longest interval.
int64_t unit_rate_interval(int axis) {
  const AxisSetup& setup = axis_setup(axis);
  if (setup.reduced_numerator <= 0) return kLongestInterval;
  return kPlanningUnitsPerSecond / setup.reduced_numerator * setup.reduced_denominator;
}

uint32_t build_ramp_table(int32_t row_index, int32_t lead) {
  const SpeedRow& row = speed_row(row_index);
  // Uses only the axis speeds, so it may run before the ramps are built. A row already derived is
  // reused for any leading axis.
  if (row.built == 0 && row.speed > 0) derive_row_intervals(row_index, lead);
  const uint32_t target = row.intervals[lead];
  g_spans.limit_intervals = row.intervals;
  for (int axis = 0; axis < kAxisCount; ++axis) {
    if (!g_ramps[axis].built) build_axis_ramp(axis);
  }
  // A separate pass, since building the last axis can change the start intervals of the earlier
  // ones.
  for (int axis = 0; axis < kAxisCount; ++axis) set_class_start_delay(axis, g_ramps[axis].start_interval);
  const AxisRamp& lead_ramp = g_ramps[lead];
  // Widened to signed before subtracting, so a start shorter than the minimum gives a negative
  // span instead of wrapping.
  g_spans.ramp_span = static_cast<int64_t>(lead_ramp.start_interval) - lead_ramp.minimum_interval;
  const int64_t start_speed = lead_ramp.start_interval > 0 ? kPlanningUnitsPerSecond / lead_ramp.start_interval : 0;
  const int64_t target_speed = target > 0 ? kPlanningUnitsPerSecond / target : 0;
  // Negative when the target is faster than the start: intervals of 5960 and 596 give 100 - 1000 =
  // -900.
  g_spans.speed_span = start_speed - target_speed;
  g_spans.radius_span = static_cast<int64_t>(param(Param::RMAX)) - param(Param::RMIN);
  return target;
}

}  // namespace tvlink
