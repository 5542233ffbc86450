// Pieces the mode interpreters share: checked arguments, "B", "S" and "A",
// and the commanded positions taken back from the step output.
#include "mode_shared.h"

#include "axis_setup.h"
#include "controller_errors.h"
#include "controller_reply.h"
#include "controller_state.h"
#include "signal_table.h"
#include "speed_rows.h"
#include "step_queue.h"
#include "usage_counters.h"

namespace tvlink {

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

void stop_command(bool moving) {
  if (moving) controller_state().stop_request = true;
  reply_cr();
}

void resync_command(bool moving) {
  if (moving) {
    controller_state().resync_request = true;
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
