// The move planners and the step distribution over the axes.
#include "planning/move_planner.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "base/axis_setup.h"
#include "base/controller_state.h"
#include "base/speed_rows.h"
#include "io/signal_table.h"
#include "link/signal_events.h"
#include "planning/path_speed.h"
#include "planning/ramp_follower.h"
#include "planning/ramp_tables.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

// Spreads a relative move over single step entries, so that several axes arrive together. For a
// new move plan_move adds the backlash and picks the planner, start_move fixes the leading axis,
// the target interval and the error terms in g_move, and distribute queues steps until the move is
// done or it has to pause. Progress lives in g_move between calls, so a call with first false must
// pass the deltas of the move started last. Path speed rules apply in the job mode only.
constexpr int32_t kJobMode = 2;
// A step may need a "Richtung" entry before it: planning stops while fewer
// than two slots are free, so the cycle never waits on a full ring.
constexpr uint32_t kPlanningFillLimit = kStepRingSlots - 2;

struct AxisShare {
  int axis = 0;
  int64_t count = 0;
  uint8_t stepdir = 0;
  // Opposite in sign to the move, so that adding it brings the caller's delta towards 0.
  int32_t decrement = 0;
  int64_t error = 0;  // secondaries only
};

struct Distribution {
  PlannerAxes axes = PlannerAxes::kXy;
  int axis_count = 2;
  AxisShare primary;
  std::array<AxisShare, kAxisCount - 1> secondaries{};
  int64_t steps_done = 0;
  int64_t total = 0;
};

Distribution g_move;

// Widened before taking the absolute value, since that of the lowest int32_t does not fit in 32
// bits.
int64_t magnitude(int32_t delta) { return std::llabs(static_cast<int64_t>(delta)); }

AxisShare share_of(int axis, int32_t delta) {
  const AxisSetup& setup = axis_setup(axis);
  return {axis, magnitude(delta), delta > 0 ? setup.plus_pattern : setup.minus_pattern, delta > 0 ? -1 : 1, 0};
}

bool resolutions_differ(PlannerAxes axes) {
  // For moves without the 4th axis a deviating resolution of that axis does not matter; with it,
  // all four must be equal.
  const ResolutionEquality equality = resolution_equality();
  return axes == PlannerAxes::kXyzu ? equality != ResolutionEquality::kAllEqual
                                    : equality == ResolutionEquality::kXyzDiffer;
}

// Keeps every other axis at or below its own speed at the row.
void limit_to_axis_speeds(const std::array<int64_t, kAxisCount>& counts, int axis_count, int lead) {
  RampFollower& follower = ramp_follower();
  const MoveSpans& spans = move_spans();
  for (int axis = 0; axis < axis_count; ++axis) {
    if (axis == lead || counts[axis] == 0) continue;
    // The axis steps less often than the lead, so its interval is longer: with a target of 200,
    // 1000 lead steps and 500 of its own it is 400. If its limit is 600, the target rises to 600 *
    // 500 / 1000 = 300. The target is never lowered here, so axes checked earlier stay within
    // their limits.
    const int64_t axis_interval = static_cast<int64_t>(follower.target) * counts[lead] / counts[axis];
    if (axis_interval < spans.limit_intervals[axis]) {
      follower.target = static_cast<uint32_t>(spans.limit_intervals[axis] * counts[axis] / counts[lead]);
    }
  }
}

void start_move(PlannerAxes axes, int axis_count, const MoveDeltas& deltas) {
  std::array<int64_t, kAxisCount> counts{};
  int lead = 0;
  for (int axis = 0; axis < axis_count; ++axis) {
    counts[axis] = magnitude(deltas[axis]);
    // On equal counts the lower axis keeps the lead.
    if (counts[axis] > counts[lead]) lead = axis;
  }
  // Must be set before adapt_path_speed, which reads the lead's ramp through the current class.
  set_current_ramp_class(static_cast<int8_t>(lead));
  ramp_follower().target = build_ramp_table(planner_speed_row(), lead);
  const bool job_mode = controller_state().controller_mode == kJobMode;
  if (job_mode && resolutions_differ(axes)) limit_to_axis_speeds(counts, axis_count, lead);
  if (job_mode) adapt_path_speed(axes, counts[0], counts[1], deltas[2]);

  g_move.axes = axes;
  g_move.axis_count = axis_count;
  g_move.primary = share_of(lead, deltas[lead]);
  int secondary_count = 0;
  for (int axis = 0; axis < axis_count; ++axis) {
    if (axis != lead) g_move.secondaries[secondary_count++] = share_of(axis, deltas[axis]);
  }
  // Largest count first; the lower axis first on ties.
  std::stable_sort(g_move.secondaries.begin(), g_move.secondaries.begin() + secondary_count,
                   [](const AxisShare& a, const AxisShare& b) { return a.count > b.count; });
  for (int i = 0; i < secondary_count; ++i) {
    AxisShare& secondary = g_move.secondaries[i];
    // Starting about half a period in centres the steps. With 5 primary and 2 secondary steps the
    // error starts at -1 and the secondary steps on entries 2 and 4. An unmoved axis stays at -1
    // and never steps.
    secondary.error = secondary.count != 0 ? (secondary.count - g_move.primary.count) / 2 : -1;
  }
  g_move.steps_done = 0;
  g_move.total = g_move.primary.count;
}

void distribute(MoveDeltas& deltas) {
  const ControllerState& state = controller_state();
  const int secondary_count = g_move.axis_count - 1;
  AxisShare& primary = g_move.primary;
  while (g_move.steps_done < g_move.total) {
    // Tested before anything is changed for the step, so after a return the deltas and g_move
    // still match and the move can go on.
    if (step_queue_fill() >= kPlanningFillLimit || state.stop_request || state.resync_request) return;
    uint8_t stepdir = primary.stepdir;
    deltas[primary.axis] += primary.decrement;
    for (int i = 0; i < secondary_count; ++i) {
      AxisShare& secondary = g_move.secondaries[i];
      if (secondary.error >= 0) {
        // Axes due at the same time share one entry.
        stepdir |= secondary.stepdir;
        secondary.error -= primary.count;
        deltas[secondary.axis] += secondary.decrement;
      }
      secondary.error += secondary.count;
    }
    step_queue_put_ramped(stepdir, true);
    ++g_move.steps_done;
  }
}

void plan_with(PlannerAxes axes, int axis_count, MoveDeltas& deltas, bool first) {
  if (first) start_move(axes, axis_count, deltas);
  distribute(deltas);
}

}  // namespace

bool all_zero(const MoveDeltas& deltas) {
  return std::all_of(deltas.begin(), deltas.end(), [](int32_t d) { return d == 0; });
}

void plan_move(MoveDeltas& deltas, bool first) {
  if (all_zero(deltas)) return;
  // Has to come before the planner is chosen and the counts are taken, because both depend on the
  // changed deltas. A continued move has its backlash already.
  if (controller_state().backlash_active && first) apply_backlash(deltas);
  if (!first) {
    plan_with(g_move.axes, g_move.axis_count, deltas, false);
    return;
  }
  set_motion_state(1);
  drive_status_outputs();
  write_outputs();
  // A planner covers every axis below its highest, so a move of Z alone runs through the XYZ
  // planner with X and Y at 0.
  if (deltas[3] != 0) {
    plan_move_xyzu(deltas, true);
  } else if (deltas[2] != 0) {
    plan_move_xyz(deltas, true);
  } else {
    plan_move_xy(deltas, true);
  }
}

void plan_move_xy(MoveDeltas& deltas, bool first) { plan_with(PlannerAxes::kXy, 2, deltas, first); }

void plan_move_xyz(MoveDeltas& deltas, bool first) { plan_with(PlannerAxes::kXyz, 3, deltas, first); }

void plan_move_xyzu(MoveDeltas& deltas, bool first) { plan_with(PlannerAxes::kXyzu, 4, deltas, first); }

// The total is 0 afterwards, so going on with this state queues nothing.
void reset_move_planner() { g_move = Distribution{}; }

}  // namespace tvlink
