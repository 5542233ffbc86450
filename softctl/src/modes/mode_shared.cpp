// Pieces the mode interpreters share: checked arguments, "B", "S" and "A",
// and the commanded positions taken back from the step output.
#include "modes/mode_shared.h"

#include "base/axis_setup.h"
#include "base/controller_state.h"
#include "base/speed_rows.h"
#include "io/signal_table.h"
#include "link/controller_errors.h"
#include "link/controller_reply.h"
#include "modes/usage_counters.h"
#include "planning/queued_braking.h"
#include "steps/step_queue.h"

namespace tvlink {

// Checks arguments for the mode interpreters and carries out the commands they have in common. A
// failed check reports its controller error itself and returns no value, so the caller just
// returns without a reply; reply_cr is sent only for a command that was accepted. Stop and resync
// do not change a mode's state but raise a flag in the controller state, which ends step planning
// until the mode has taken the request. Positions come back in two stages, steps first, since the
// lengths are computed from them.
std::optional<int32_t> decimal_argument(std::string_view text) {
  int32_t value = 0;
  if (parse_decimal(text, &value) == 0) {
    controller_error(kErrorFormat);
    return std::nullopt;
  }
  return value;
}

std::optional<int32_t> speed_row_argument(std::string_view text) {
  const std::optional<int32_t> row = decimal_argument(text);
  // decimal_argument has already reported the error.
  if (!row) return std::nullopt;
  if (*row < 1 || *row > kSpeedRowCount) {
    controller_error(kErrorSpeedRow);
    return std::nullopt;
  }
  return row;
}

std::optional<int32_t> axis_argument(char letter) {
  const int32_t axis = axis_index(letter);
  if (axis < 0) {
    controller_error(kErrorAxis);
    return std::nullopt;
  }
  return axis;
}

int32_t limit_switch_refusal(const std::array<int32_t, kAxisCount>& motion) {
  constexpr int32_t kFirstMinusInput = 239;
  constexpr int32_t kFirstPlusInput = 243;
  int32_t refusal = 0;
  for (int32_t axis = 0; axis < kAxisCount; ++axis) {
    const bool minus = input_active(kFirstMinusInput + axis);
    const bool plus = input_active(kFirstPlusInput + axis);
    // Later axes overwrite earlier ones. With motion {1000, 0, -500, 0} and only inputs 243 and
    // 241 active, X gives kErrorLimitXMinus + 1, then Z replaces it with kErrorLimitXMinus + 4.
    // With both switches of an axis active neither line applies.
    if (motion[axis] > 0 && plus && !minus) refusal = kErrorLimitXMinus + 2 * axis + 1;
    if (motion[axis] < 0 && minus && !plus) refusal = kErrorLimitXMinus + 2 * axis;
  }
  return refusal;
}

void stop_command(bool moving) {
  // Not raised at rest, where a flag left standing would keep the planner from queuing steps.
  if (moving) controller_state().stop_request = true;
  reply_cr();
}

void resync_command(bool moving) {
  if (moving) {
    controller_state().resync_request = true;
    // The raised request keeps distribute from refilling the ring until the mode has handled it.
    step_queue_flush();
  }
  reply_cr();
}

void signal_outputs_command(const CommandLine& line) {
  const std::optional<uint8_t> bits = hex_byte_at(line, 2);
  if (!bits) {
    controller_error(kErrorSignalStates);
    return;
  }
  // Counted against the outputs' states before this byte, as the job mode
  // does when its signal entry is output.
  count_signal_usage(*bits);
  set_signal_outputs(*bits);
  reply_cr();
}

void take_step_positions() {
  ControllerState& state = controller_state();
  for (int axis = 0; axis < kAxisCount; ++axis) state.commanded_steps[axis] = get_axis_position(axis);
}

void take_length_positions() {
  ControllerState& state = controller_state();
  for (int axis = 0; axis < kAxisCount; ++axis) {
    state.commanded_units[axis] = steps_to_units(state.commanded_steps[axis], axis);
  }
}

}  // namespace tvlink
