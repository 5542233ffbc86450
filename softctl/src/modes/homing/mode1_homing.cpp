// Controller mode 1 (homing and positioning): the "$" lines, position moves
// and the states around them; the reference run has its own file.
#include "modes/homing/mode1_homing.h"

#include <algorithm>
#include <optional>

#include "base/axis_setup.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/cycle_gate.h"
#include "base/homing_settings.h"
#include "base/speed_rows.h"
#include "base/time_base.h"
#include "io/signal_table.h"
#include "link/controller_errors.h"
#include "link/controller_reply.h"
#include "link/host_link.h"
#include "link/line_reader.h"
#include "modes/homing/mode1_state.h"
#include "modes/homing/reference_run.h"
#include "modes/mode_shared.h"
#include "modes/usage_counters.h"
#include "planning/move_planner.h"
#include "planning/queued_braking.h"
#include "planning/ramp_follower.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

// While this input is active, take_requests raises a stop request for a running move.
constexpr int32_t kStopInput = 253;

// The one instance of the mode's state; the reference run reaches it through mode1().
Mode1State g_mode1;

// True for a position move and for the draining after it. Idle, kMode1Stop and all homing states
// count as not moving, which matters to the callers that pass this on to the stop and resync
// commands.
bool moving() { return g_mode1.state == kMode1Draining || g_mode1.state == kMode1PositionMove; }

// "$E" (length units) and "$L" (steps): row, then axis tokens separated by
// blanks or commas. The commanded length positions change only when the
// move is accepted.
void position_move_command(const CommandLine& line, bool in_units) {
  const std::string_view arguments = line.view().substr(2);
  const std::size_t comma = arguments.find(',');
  const std::string_view row_text = arguments.substr(0, comma);
  const std::optional<int32_t> row = speed_row_argument(row_text);
  if (!row) return;
  ControllerState& state = controller_state();
  std::array<int32_t, kAxisCount> units = state.commanded_units;
  MoveDeltas deltas{};
  // Without a comma the list must be made empty explicitly: npos + 1 wraps to 0, and the row
  // number would be read again as an axis token.
  Tokens tokens(comma == std::string_view::npos ? std::string_view{} : arguments.substr(comma + 1), " ,");
  bool any = false;
  while (const std::optional<std::string_view> token = tokens.next()) {
    any = true;
    const char letter = token->front();
    const std::optional<int32_t> found = axis_argument(letter);
    if (!found) return;
    const int32_t axis = *found;
    const int32_t value = leading_decimal(token->substr(1));
    // The letter's case selects the kind of move: with an axis at 100, "X30" goes to 30 and "x30"
    // goes to 130.
    const bool absolute = letter >= 'A' && letter <= 'Z';
    if (in_units) {
      units[axis] = absolute ? value : saturate_to_int32(int64_t{units[axis]} + value);
      // The distance is measured from the commanded steps to the converted target, not converted
      // from a length difference, so rounding does not add up over successive moves. The 64-bit
      // subtraction keeps extreme values from overflowing before they are saturated.
      deltas[axis] = saturate_to_int32(int64_t{units_to_steps(units[axis], axis)} - state.commanded_steps[axis]);
    } else {
      const int64_t target = absolute ? int64_t{value} : int64_t{state.commanded_steps[axis]} + value;
      deltas[axis] = saturate_to_int32(target - state.commanded_steps[axis]);
      units[axis] = steps_to_units(saturate_to_int32(target), axis);
    }
  }
  if (!any) {
    controller_error(kErrorFormat);
    return;
  }
  // A move to the present position is accepted in any state, since this comes before the idle
  // check. No motion follows, so the end-of-motion event is sent at once if PS asks for it.
  if (all_zero(deltas)) {
    state.commanded_units = units;
    reply_cr();
    if (param(Param::PS) != 0) send_event_byte(kEventMotionEnded);
    return;
  }
  if (g_mode1.state != kMode1Idle) {
    controller_error(kErrorAlreadyRunning);
    return;
  }
  // The last check that can refuse the move; nothing has been stored in the shared state up to
  // here.
  if (const int32_t refusal = limit_switch_refusal(deltas); refusal != 0) {
    controller_error(refusal);
    return;
  }
  state.commanded_units = units;
  g_mode1.deltas = deltas;
  g_mode1.speed_row = *row - 1;
  g_mode1.state = kMode1PositionMove;
  set_planner_speed_row(g_mode1.speed_row);
  // Tells the first plan_move call that a new move begins; step_state_machine clears it after that
  // call.
  g_mode1.first_call = true;
  reply_cr();
}

void clear_positions_command(const CommandLine& line) {
  int32_t first = 0;
  int32_t last = kAxisCount - 1;
  // With nothing after "$C" the range stays at every axis; a letter narrows it to one.
  if (line.length > 2) {
    const std::optional<int32_t> axis = axis_argument(line.at(2));
    if (!axis) return;
    first = last = *axis;
  }
  ControllerState& state = controller_state();
  for (int32_t axis = first; axis <= last; ++axis) {
    state.commanded_steps[axis] = 0;
    state.commanded_units[axis] = 0;
    set_axis_position(axis, 0);
  }
  // Cleared even when only one axis was zeroed, since the recorded homing result covers all axes
  // together.
  homing_record().run_counter = 0;
  reply_cr();
}

void spindle_command(const CommandLine& line) {
  const std::optional<int32_t> value = decimal_argument(line.view().substr(2));
  if (!value) return;
  // The negative test must precede the unsigned cast below, which would turn -1 into a huge value.
  if (*value < 0 || *value > kMaxSpindleValue) {
    controller_error(kErrorSpindleValue);
    return;
  }
  set_spindle_value(static_cast<uint32_t>(*value));
  reply_cr();
}

// Holds the cycle for the time given; gives up when the controller stops.
void wait_command(const CommandLine& line) {
  const std::optional<int32_t> requested_ms = decimal_argument(line.view().substr(2));
  if (!requested_ms) return;
  // A negative time becomes 0 and the longest wait is one millisecond short of a day. The CR is
  // sent after the wait, so the host can use it as the end of the pause; the state machine does
  // not step meanwhile.
  time_base_wait_ms(std::clamp(*requested_ms, 0, kMsPerDay - 1), controller_stopping);
  reply_cr();
}

void interpret_mode1_line(const CommandLine& line) {
  if (line.at(0) != '$') {
    controller_error(kErrorModeCommand);
    return;
  }
  switch (line.at(1)) {
    case 'E': position_move_command(line, true); break;
    case 'L': position_move_command(line, false); break;
    case 'B': stop_command(moving()); break;
    case 'S': resync_command(moving()); break;
    case 'C': clear_positions_command(line); break;
    case 'A': signal_outputs_command(line); break;
    case 'D': spindle_command(line); break;
    case 'H': reference_run_command(line); break;
    case 'W': wait_command(line); break;
    default: controller_error(kErrorCommand); break;
  }
}

// Runs one state per call; a state set here acts in the next cycle. A stopped move passes from
// kMode1Stop through draining to idle, a completed one goes straight to draining.
void step_state_machine() {
  ControllerState& state = controller_state();
  switch (g_mode1.state) {
    case kMode1Idle:
      state.reference_run_directions = 0;
      if (output_is_on(kReferenceRunOutput)) {
        output_clear(kReferenceRunOutput);
        output_clear(kFirstStageXOutput);
        // An aborted run leaves no reference run behind.
        state.reference_run_active = false;
      }
      break;
    case kMode1Stop:
      fast_stop();
      g_mode1.state = kMode1Draining;
      // The move was cut short, so the commanded lengths, set to the target on acceptance, no
      // longer match and must be taken back after draining.
      g_mode1.resync_lengths = true;
      break;
    case kMode1Draining:
      // Positions are taken only once the queue is empty; earlier, steps still waiting in it would
      // be left out.
      if (step_queue_steps() != 0) break;
      take_step_positions();
      g_mode1.state = kMode1Idle;
      // After a completed move the flag is off and the commanded lengths stay exactly as the host
      // gave them, without a round trip through steps.
      if (g_mode1.resync_lengths) {
        g_mode1.resync_lengths = false;
        take_length_positions();
      }
      break;
    case kMode1PositionMove:
      // Taken before plan_move, which uses up the deltas; afterwards a finished axis would show no
      // direction.
      state.reference_run_directions = motion_direction_bits(g_mode1.deltas);
      plan_move(g_mode1.deltas, g_mode1.first_call);
      g_mode1.first_call = false;
      // All distance has been planned, but steps may still be queued, so the state goes to
      // draining and not to idle.
      if (all_zero(g_mode1.deltas)) {
        ramp_to_stop();
        g_mode1.state = kMode1Draining;
      }
      break;
    // Every state from kHomingNextAxis on belongs to the reference run.
    default: reference_run_step(); break;
  }
}

void take_requests() {
  ControllerState& state = controller_state();
  // The resync_lengths test keeps a held input from raising a new stop while the first one drains;
  // otherwise the state would swing between stop and draining for as long as the input is active.
  if (input_active(kStopInput) && !g_mode1.resync_lengths && moving()) state.stop_request = true;
  if (state.stop_request) {
    state.stop_request = false;
    g_mode1.state = kMode1Stop;
    set_slave_only_stepping(false);
  }
  if (state.resync_request) {
    state.resync_request = false;
    g_mode1.resync_lengths = true;
    g_mode1.state = kMode1Draining;
    set_slave_only_stepping(false);
  }
}

}  // namespace

Mode1State& mode1() { return g_mode1; }

// Two bits per axis, the lower for positive and the upper for negative travel; a zero delta sets
// neither. Deltas of 5 on axis 0 and -3 on axis 1 give 0x01 | 0x08 = 0x09.
uint8_t motion_direction_bits(const MoveDeltas& deltas) {
  uint8_t bits = 0;
  for (int axis = 0; axis < kAxisCount; ++axis) {
    if (deltas[axis] > 0) bits |= static_cast<uint8_t>(0x01 << (2 * axis));
    if (deltas[axis] < 0) bits |= static_cast<uint8_t>(0x02 << (2 * axis));
  }
  return bits;
}

// Lines come first, so a move accepted now is planned in the same cycle. Requests come last and
// change the state for the next cycle.
void interpret_mode1() {
  interpret_queued_lines(g_mode1.line, interpret_mode1_line);
  step_state_machine();
  take_requests();

}

// Returns the mode to idle and drops a line begun, so that its remains are not joined to the next
// one received.
void mode1_enter() {
  g_mode1.first_call = true;
  g_mode1.state = kMode1Idle;
  g_mode1.line.clear();
  set_drained(true);
  controller_state().reference_run_active = false;
  set_slave_only_stepping(false);
  output_clear(kFirstStageXOutput);
}

// Leaving uses the same reset as entering, so no move state or outputs of a run carry over, and
// then stores the counters.
void mode1_leave() {
  mode1_enter();
  counter_store(1, 0, nullptr);
}

int32_t mode1_state() { return g_mode1.state; }


}  // namespace tvlink
