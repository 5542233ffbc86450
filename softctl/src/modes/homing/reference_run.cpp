// The reference run: each named axis approaches its reference switch, backs
// off it, moves by its reference offset and becomes position 0.
#include "modes/homing/reference_run.h"

#include <algorithm>
#include <cstdlib>

#include "base/axis_setup.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/homing_settings.h"
#include "base/speed_rows.h"
#include "io/signal_table.h"
#include "link/controller_errors.h"
#include "link/controller_reply.h"
#include "link/host_link.h"
#include "link/signal_events.h"
#include "modes/homing/mode1_state.h"
#include "modes/mode_shared.h"
#include "planning/move_planner.h"
#include "planning/queued_braking.h"
#include "planning/ramp_follower.h"
#include "steps/backlash.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

constexpr int32_t kFirstCombinedLimitInput = 229;
constexpr int32_t kFirstReferenceInput = 235;
// Far enough never to complete: the switch ends the approach.
constexpr int32_t kApproach_steps = 200000000;
constexpr int32_t kRelease_steps = 500;
constexpr int32_t kMaxRunCounter = 2;
constexpr uint8_t kEventReferenceRunEnded = 0x04;
constexpr int32_t kApproachRow = 0;
constexpr int32_t kReleaseRow = 1;
constexpr int32_t kOffsetRow = 2;

bool reference_switch_hit(const Mode1State& m) {
  if (m.homing_axis > 3) return true;
  if (m.homing_axis == 0 && slave_only_stepping()) return input_active(kSlaveReferenceInput);
  // Axis 2, for example, reads input 237. The slave-only pass of axis 0 reads its own input
  // instead.
  return input_active(kFirstReferenceInput + m.homing_axis);
}

// The axis becomes position 0 where it stands; the position it stood at is
// recorded for "&C17".
void zero_homed_axis(Mode1State& m, bool record) {
  const int axis = m.homing_axis;
  if (record) {
    homing_record().positions_steps[axis] = get_axis_position(axis);
    // The counter saturates: 0 becomes 1, 1 becomes 2, and 2 stays 2.
    homing_record().run_counter = std::min(homing_record().run_counter + 1, kMaxRunCounter);
  }
  ControllerState& state = controller_state();
  state.commanded_steps[axis] = 0;
  state.commanded_units[axis] = 0;
  set_axis_position(axis, 0);
}

// Reached when start_next_axis finds no further axis letter. start_next_axis clears
// machine_referenced for an axis it takes up, and the flag is set again here, after the last one.
// The event byte goes out only when RQ is not 0.
void end_reference_run(Mode1State& m) {
  ControllerState& state = controller_state();
  m.state = kMode1Idle;
  set_slave_only_stepping(false);
  set_motion_state(0);
  drive_status_outputs();
  if (param(Param::RQ) != 0) send_event_byte(kEventReferenceRunEnded);
  state.machine_referenced = true;
  state.reference_run_active = false;
  reset_backlash_offsets();
}

void start_next_axis(Mode1State& m) {
  ControllerState& state = controller_state();
  m.deltas.fill(0);
  const int32_t axis = axis_index(m.homing_order[static_cast<std::size_t>(m.homing_cursor)]);
  // The order array is filled with '\0' behind the letters, so the entry after the last letter is
  // no axis and ends the run.
  if (axis < 0) {
    end_reference_run(m);
    return;
  }
  if (!state.machine_referenced) homing_record().run_counter = 0;
  state.machine_referenced = false;
  state.reference_run_active = true;
  output_set(kReferenceRunOutput);
  set_slave_only_stepping(false);
  m.homing_axis = axis;
  if (!input_configured(kFirstReferenceInput + axis)) {
    // An axis without a reference switch is passed over.
    ++m.homing_cursor;
    // The state is still kHomingNextAxis, so the next call tries the following letter.
    return;
  }
  const HomingSettings& settings = homing_settings(axis);
  set_planner_speed_row(settings.speed_rows[kApproachRow]);
  m.deltas[axis] = settings.direction_flag == 1 ? kApproach_steps : -kApproach_steps;
  if (axis == 0 && output_is_on(kFirstStageXOutput)) set_slave_only_stepping(true);
  // With a slave reference input, axis 0 is homed in two passes. The first sets kFirstStageXOutput
  // and leaves the cursor, so the same letter comes up again. The second finds the output on,
  // steps the slave alone, advances the cursor and clears the output.
  if (axis == 0 && input_configured(kSlaveReferenceInput) && !slave_only_stepping()) {
    output_set(kFirstStageXOutput);
  } else {
    ++m.homing_cursor;
    output_clear(kFirstStageXOutput);
  }
  m.first_call = true;
  m.state = kHomingApproach;
}

void approach(Mode1State& m) {
  if (reference_switch_hit(m)) {
    // The switch was already active before any motion was planned, so there is nothing to stop and
    // the release can follow at once.
    if (m.first_call) {
      m.state = kHomingReleaseSetUp;
    } else if (param(Param::RR) != 0) {
      fast_stop();
      m.state = kHomingWaitStopped;
    } else {
      // Without RR the steps still queued are dropped, so no wait for the ring is needed before
      // the release.
      step_queue_flush();
      m.state = kHomingReleaseSetUp;
    }
    return;
  }
  controller_state().reference_run_directions = motion_direction_bits(m.deltas);
  plan_move(m.deltas, m.first_call);
  m.first_call = false;
}

void release(Mode1State& m) {
  controller_state().reference_run_directions = 0;
  if (!reference_switch_hit(m)) {
    step_queue_flush();
    m.state = kHomingOffsetSetUp;
    return;
  }
  // The release backs off by 500 steps at most. Steps of it that never
  // reached the port (the ring emptied under them) are planned again once
  // the ring is empty, so that the run cannot stall on the switch.
  const int32_t moved = std::abs(get_axis_position(m.homing_axis) - m.release_start_steps);
  const bool new_leg =
      m.first_call || (all_zero(m.deltas) && step_queue_steps() == 0 && moved < kRelease_steps);
  if (new_leg) {
    // After 120 steps moved, a new leg gets the remaining 380. The sign in the next line is the
    // opposite of the approach direction.
    const int32_t steps = kRelease_steps - moved;
    m.deltas[m.homing_axis] = homing_settings(m.homing_axis).direction_flag == 1 ? -steps : steps;
  }
  plan_move(m.deltas, new_leg);
  m.first_call = false;
}

void offset_set_up(Mode1State& m) {
  m.deltas.fill(0);
  // The second X stage moves the slave axis by the 4th axis's offset.
  const int offset_axis = slave_only_stepping() ? 3 : m.homing_axis;
  const int32_t offset = homing_settings(offset_axis).reference_offset;
  if (offset != 0) {
    m.deltas[m.homing_axis] = param(Param::PW) != 0 ? units_to_steps(offset, offset_axis) : offset;
    set_planner_speed_row(homing_settings(m.homing_axis).speed_rows[kOffsetRow]);
    m.state = kHomingOffsetMove;
  } else {
    // Without an offset the axis is zeroed on the spot. The slave pass does not record, which
    // keeps the position noted by the first pass of axis 0.
    zero_homed_axis(m, !slave_only_stepping());
    m.state = kHomingNextAxis;
  }
  m.first_call = true;
}

}  // namespace

// The line must hold at least the two command characters, because substr(2) throws on a shorter
// one. A repeated axis or a run in progress is refused before any state changes.
void reference_run_command(const CommandLine& line) {
  Mode1State& m = mode1();
  const std::string_view letters = line.view().substr(2);
  bool named[kAxisCount] = {};
  for (char letter : letters) {
    const std::optional<int32_t> axis = axis_argument(letter);
    if (!axis) continue;
    if (named[*axis]) {
      controller_error(kErrorAxis);
      return;
    }
    named[*axis] = true;
  }
  if (m.state != kMode1Idle) {
    controller_error(kErrorAlreadyRunning);
    return;
  }
  m.state = kHomingNextAxis;
  m.homing_order.fill('\0');
  std::copy(letters.begin(), letters.end(), m.homing_order.begin());
  m.homing_cursor = 0;
  reply_cr();
  set_slave_only_stepping(false);
  for (int32_t axis = 0; axis < kAxisCount; ++axis) {
    // For axis 1 this looks at inputs 236 and 230. The run is already armed and the CR already
    // sent here, so a refusal has to set the state back to idle.
    if (named[axis] && input_active(kFirstReferenceInput + axis) &&
        input_configured(kFirstCombinedLimitInput + axis)) {
      // On a shared limit input the active switch cannot tell which end the
      // axis is at.
      controller_error(kErrorHomingImpossible);
      m.state = kMode1Idle;
      return;
    }
  }
}

void reference_run_step() {
  Mode1State& m = mode1();
  switch (m.state) {
    case kHomingNextAxis: start_next_axis(m); break;
    case kHomingApproach: approach(m); break;
    case kHomingWaitStopped:
      // The release start position is read in the next state, so the queued steps must have left
      // the ring first.
      if (step_queue_steps() == 0) m.state = kHomingReleaseSetUp;
      break;
    case kHomingReleaseSetUp:
      m.deltas.fill(0);
      // release() measures the distance moved from this position to keep within its 500 steps.
      m.release_start_steps = get_axis_position(m.homing_axis);
      set_planner_speed_row(homing_settings(m.homing_axis).speed_rows[kReleaseRow]);
      m.first_call = true;
      m.state = kHomingRelease;
      break;
    case kHomingRelease: release(m); break;
    case kHomingOffsetSetUp: offset_set_up(m); break;
    case kHomingOffsetMove:
      plan_move(m.deltas, m.first_call);
      m.first_call = false;
      // Zero deltas mean the whole offset has been planned, though steps may still be queued. The
      // next state therefore waits for the ring to empty before it makes the position 0.
      if (all_zero(m.deltas)) {
        ramp_to_stop();
        m.state = kHomingOffsetEnd;
      }
      break;
    case kHomingOffsetEnd:
      if (step_queue_steps() == 0) {
        zero_homed_axis(m, true);
        m.state = kHomingNextAxis;
      }
      break;
    default: break;
  }
}

}  // namespace tvlink
