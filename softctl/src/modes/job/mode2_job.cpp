// Controller mode 2 (job): the line reader, the corner rules between moves
// and the state machine that feeds moves and arc segments to the planners.
#include "modes/job/mode2_job.h"

#include "base/controller_display.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/speed_rows.h"
#include "link/host_link.h"
#include "modes/job/corner_angles.h"
#include "modes/job/job_lines.h"
#include "modes/job/job_state.h"
#include "modes/mode_shared.h"
#include "modes/usage_counters.h"
#include "planning/contour_inputs.h"
#include "planning/move_planner.h"
#include "planning/queued_braking.h"
#include "planning/ramp_follower.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

// Runs job mode by turning host lines into planned steps, one cycle per interpret_mode2 call. A
// complete line is interpreted first and may leave deltas or an arc table in g_job together with a
// new state. The state machine then applies the corner rules and hands the motion to plan_move
// over as many cycles as it takes. Stop and resynchronise requests come last, so they take effect
// in the next cycle. The line commands and corner tests reach the same g_job through job_state().
JobState g_job;

// The RMP bits combine: 5 enables the slope test and the stop on Z reversal.
constexpr int32_t kRmpSlopeTest = 0x01;
constexpr int32_t kRmpStopOnRowChange = 0x02;
constexpr int32_t kRmpStopOnZReversal = 0x04;
constexpr int32_t kRmpStopOnFourthAxis = 0x08;

int32_t sign(int32_t value) { return (value > 0) - (value < 0); }

void clear_mode_flags() {
  contour_inputs().start_wait_suppressed = false;
  contour_inputs().start_at_speed = false;
  g_job.stored_flag_1 = false;
  g_job.stored_flag_2 = false;
}

void reset_mode2() {
  g_job.previous_direction_radians = 0.0;
  g_job.previous_slope_radians = 0.0;
  set_drained(true);
  g_job.deltas.fill(0);
  g_job.first_call = true;
  g_job.state = kJobIdle;
  g_job.line = CommandLine{};
  clear_mode_flags();
  contour_inputs().arc_radius_units = 0;
}

// The braking rules between the last move and the next one (XY corner,
// slope, row change, 4th axis, Z reversal); the first that applies acts.
void corner_rules(const MoveDeltas& d, bool fourth_axis_test) {
  const int32_t rmp = param(Param::RMP);
  const int32_t z_sign = sign(d[2]);
  // This test runs for every move that gets here because it also stores the new XY direction for
  // the next comparison.
  if (corner_angle_xy(d[0], d[1], g_job.speed_row)) {
    corner_brake(CornerKind::kXyDirection);
    // Keeps the slope record current; the XY corner has already braked.
    if (rmp & kRmpSlopeTest) corner_angle_slope(d[0], d[1], d[2], g_job.speed_row);
  } else if ((rmp & kRmpSlopeTest) && corner_angle_slope(d[0], d[1], d[2], g_job.speed_row)) {
    corner_brake(CornerKind::kSlope);
  } else if ((rmp & kRmpStopOnRowChange) && planner_speed_row() != g_job.speed_row) {
    ramp_to_stop();
  } else if (fourth_axis_test && (rmp & kRmpStopOnFourthAxis) && ((d[3] != 0) != (g_job.previous_fourth_delta != 0))) {
    ramp_to_stop();
  } else if ((rmp & kRmpStopOnZReversal) && z_sign != g_job.previous_z_sign) {
    ramp_to_stop();
  }
  set_planner_speed_row(g_job.speed_row);
  g_job.first_call = true;
  g_job.previous_z_sign = z_sign;
  g_job.previous_fourth_delta = d[3];
}

void feed_move() {
  plan_move(g_job.deltas, g_job.first_call);
  g_job.first_call = false;
  // With 0 here, the first drain() call afterwards cannot see a falling fill and so does not brake
  // yet.
  g_job.previous_fill_steps = 0;
  // Until plan_move has used up the deltas the state stays as it is, and the next cycle continues
  // the same move.
  if (all_zero(g_job.deltas)) {
    contour_inputs().start_wait_suppressed = false;
    g_job.state = kJobDraining;
  }
}

void feed_segment() {
  MoveDeltas& segment = g_job.arc_segments[static_cast<std::size_t>(g_job.segment_index)];
  // The table entry itself is used up, so a segment can be fed once per build of the table.
  plan_move(segment, g_job.first_call);
  g_job.first_call = false;
  g_job.previous_fill_steps = 0;
  if (all_zero(segment)) {
    contour_inputs().start_wait_suppressed = false;
    ++g_job.segment_index;
    g_job.state = kJobNextSegment;
  }
}

int32_t idle_or_draining() { return step_queue_steps() != 0 ? kJobDraining : kJobIdle; }

void drain() {
  const int32_t fill = step_queue_steps();
  // Brakes once the ring is shrinking and no more is left than the stopping distance. With a
  // distance of 260, a fill going from 300 to 250 triggers it. A move line read while draining
  // leaves this state before that point, and the motion can run on.
  if (fill <= stopping_distance() && fill < g_job.previous_fill_steps && !get_drained()) ramp_to_stop();
  g_job.previous_fill_steps = fill;
  if (fill == 0) {
    take_step_positions();
    g_job.state = kJobIdle;
  }
  g_job.stored_flag_1 = false;
  g_job.stored_flag_2 = false;
}

void resynchronise() {
  // Positions are taken over only after the last queued step has left the ring.
  if (step_queue_steps() != 0) return;
  take_step_positions();
  take_length_positions();
  g_job.state = kJobIdle;
  // An arc cut short by the stop is not resumed.
  g_job.segment_count = 0;
  g_job.segment_index = 0;
  contour_inputs().arc_radius_units = 0;
  // Lines sent before the stop belong to the aborted job.
  command_ring_discard();
  g_job.line = CommandLine{};
}

void end_arc(int32_t next_state) {
  contour_inputs().arc_radius_units = 0;
  g_job.segment_count = 0;
  g_job.segment_index = 0;
  contour_inputs().start_wait_suppressed = false;
  g_job.state = next_state;
}

void step_state_machine() {
  const ControllerState& state = controller_state();
  switch (g_job.state) {
    case kJobIdle: contour_inputs().start_wait_suppressed = false; break;
    // fast_stop is called once; kJobResynchronise then waits for the ring to empty.
    case kJobStopRequested:
      fast_stop();
      g_job.state = kJobResynchronise;
      break;
    case kJobDraining: drain(); break;
    case kJobFeedingMove: feed_move(); break;
    case kJobMoveReceived:
      if (state.limit_switch_bits != 0) {
        g_job.state = kJobIdle;
      } else if (all_zero(g_job.deltas)) {
        g_job.state = idle_or_draining();
        contour_inputs().start_wait_suppressed = false;
      } else {
        corner_rules(g_job.deltas, true);
        g_job.state = kJobFeedingMove;
        // Feeding starts in the same cycle, so no cycle passes without planning after the corner
        // rules.
        feed_move();
      }
      break;
    case kJobResynchronise: resynchronise(); break;
    case kJobFeedingSegment: feed_segment(); break;
    case kJobNextSegment:
      if (state.limit_switch_bits != 0) {
        // An active limit switch drops the remaining segments of the arc.
        end_arc(kJobIdle);
      } else if (g_job.segment_index < g_job.segment_count) {
        corner_rules(g_job.arc_segments[static_cast<std::size_t>(g_job.segment_index)], false);
        contour_inputs().arc_radius_units = g_job.arc_radius_units;
        g_job.state = kJobFeedingSegment;
        feed_segment();
      } else {
        end_arc(idle_or_draining());
      }
      break;
    default: g_job.state = kJobIdle; break;
  }
}

// At most one line, and only while no move is being handed over: the
// command ring fills meanwhile and holds the host back.
void read_job_line() {
  bool complete = false;
  // An incomplete line stays in g_job.line and is continued in a later cycle. Bytes behind a
  // complete line remain in the ring until the state allows reading again.
  while (!complete && (g_job.state == kJobIdle || g_job.state == kJobDraining) && command_ring_avail()) {
    complete = g_job.line.take(command_ring_get());
  }
  if (!complete) return;
  log_line(g_job.line.view());
  interpret_job_line(g_job.line);
  g_job.line = CommandLine{};
}

void take_requests() {
  ControllerState& state = controller_state();
  if (state.stop_request) {
    state.stop_request = false;
    g_job.state = kJobStopRequested;
  }
  // Checked after the stop request, so resynchronising wins when both are set.
  if (state.resync_request) {
    state.resync_request = false;
    g_job.state = kJobResynchronise;
  }
  // With ESRAMP 0 the queued steps are dropped in every cycle in which a limit switch bit is set.
  if (state.limit_switch_bits != 0 && param(Param::ESRAMP) == 0) step_queue_flush();
}

}  // namespace

JobState& job_state() { return g_job; }

// The order lets a line read in this cycle start its move in the same cycle.
void interpret_mode2() {
  read_job_line();
  step_state_machine();
  take_requests();
}

void mode2_enter() {
  reset_mode2();
  take_step_positions();
}

void mode2_leave() {
  reset_mode2();
  // Bytes the job has not read yet must not reach whatever reads the ring next.
  command_ring_discard();
  counter_store(1, 0, nullptr);
}

int32_t mode2_state() { return g_job.state; }

}  // namespace tvlink
