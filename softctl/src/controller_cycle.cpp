// The controller's main cycle, run about once per millisecond on the cycle
// thread.
#include <algorithm>

#include "controller.h"
#include "controller_modes.h"
#include "controller_params.h"
#include "controller_state.h"
#include "limit_checks.h"
#include "master_commands.h"
#include "signal_events.h"
#include "signal_table.h"
#include "status_window.h"
#include "step_queue.h"
#include "time_base.h"

namespace tvlink {
namespace {

constexpr int32_t kSpindleOutputFirst = 234;
constexpr int32_t kMaxSpindleValue = 255;
// An override of 128 leaves the value as it is, and 64 halves it: (200 * 64) >> 7 = 100.
constexpr int kSpindleOverrideShift = 7;  // override in 1/128

void drive_spindle_output() {
  ControllerState& state = controller_state();
  int32_t value = static_cast<int32_t>(get_spindle_value());
  if (state.spindle_override != 0) {
    // The cap is needed because an override above 128 can pass one byte: (200 * 192) >> 7 = 300
    // becomes 255. An override of 0 skips both scaling and cap.
    value = std::min((value * state.spindle_override) >> kSpindleOverrideShift, kMaxSpindleValue);
  }
  if (value != state.last_spindle_output) {
    set_toggle_output(2, 0, static_cast<uint32_t>(value & 0xFF), false);
    if (param(Param::DP) == 0) {
      // Bit n drives output 234 + n, and clear bits are written too, so nothing of the previous
      // value remains. A value of 5 sets 234 and 236 and clears the other six.
      for (int32_t bit = 0; bit < 8; ++bit) {
        if ((value >> bit) & 1) {
          output_set(kSpindleOutputFirst + bit);
        } else {
          output_clear(kSpindleOutputFirst + bit);
        }
      }
    }
  }
  state.last_spindle_output = value;
}

}  // namespace

void controller_cycle() {
  ControllerState& state = controller_state();
  read_inputs();
  write_outputs();
  compute_limit_switch_bits();
  check_watched_inputs();
  check_limit_switches();
  check_stop_and_drive_inputs();
  // Cleared before the commands are interpreted, so an error they raise in this cycle is not wiped
  // here until the next one, and then only once the step queue is empty.
  if (step_queue_steps() == 0) state.last_error = 0;
  interpret_master();
  run_mode_interpreter(state.controller_mode);
  if (state.spindle_output_active) drive_spindle_output();
  drive_status_outputs();
  time_base_refresh();
  send_input_change_lines();
  refresh_status_positions();
  if ((param(Param::RES21) & 1) != 0) refresh_signal_boxes();
}

}  // namespace tvlink
