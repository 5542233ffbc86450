// The controller's main cycle, run about once per millisecond on the cycle
// thread.
#include <algorithm>
#include <cstdio>
#include <thread>

#include "base/controller_display.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/cycle_gate.h"
#include "base/time_base.h"
#include "controller/controller.h"
#include "controller/controller_modes.h"
#include "controller/limit_checks.h"
#include "controller/master_commands.h"
#include "io/signal_table.h"
#include "io/status_window.h"
#include "link/signal_events.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

// Does one turn of the controller's work in a fixed order: inputs are read and outputs written,
// limits and stops checked, then master commands and the active mode's interpreter run, and most
// display and log work comes last. run_cycle_callback lets a turn through only when the cycle gate
// admits it. While a job waits for step ring room, wait_for_step_ring_room runs a reduced turn
// from inside that wait.
constexpr int32_t kJobMode = 2;
constexpr int kSpindleOverrideShift = 7;  // override in 1/128

void drive_spindle_output() {
  ControllerState& state = controller_state();
  int32_t value = static_cast<int32_t>(get_spindle_value());
  if (const int32_t override = spindle_override(); override != 0) {
    // An override of 128 leaves the value as it is; 100 with override 192 gives 19200 >> 7 = 150
    // before the cap.
    value = std::min((value * override) >> kSpindleOverrideShift, kMaxSpindleValue);
  }
  // The outputs are touched only on a change; bit 0 goes to kSpindleOutputFirst and the others
  // follow it.
  if (value != state.last_spindle_output) {
    set_toggle_output(2, 0, static_cast<uint32_t>(value & 0xFF), false);
    if (param(Param::DP) == 0) {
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

// A step output that fell behind moves its schedule on rather than catching
// up with a burst a motor could not follow; the log says so.
void report_schedule_slips() {
  uint32_t slips = 0;
  uint32_t late_100ns = 0;
  if (!take_schedule_slips(&slips, &late_100ns)) return;
  char line[96];
  std::snprintf(line, sizeof line, "Warning - step output %lu us late, schedule moved on (%lu)",
                static_cast<unsigned long>(late_100ns / 10), static_cast<unsigned long>(slips));
  log_line(line);
}

}  // namespace

bool run_cycle_callback() {
  if (cycle_gate_enter()) {
    controller_cycle();
    cycle_gate_leave();
  }
  // Re-arms even when the gate refused this turn, so work begins by itself once the gate opens.
  return !controller_stopping();
}

void wait_for_step_ring_room() {
  if (controller_state().controller_mode != kJobMode) {
    std::this_thread::yield();
    return;
  }
  // The mode interpreter is left out, so a wait that began inside it does not enter it again.
  read_inputs();
  write_outputs();
  interpret_master();
  drive_status_outputs();
  time_base_refresh();
}

void controller_cycle() {
  ControllerState& state = controller_state();
  read_inputs();
  write_outputs();
  compute_limit_switch_bits();
  check_watched_inputs();
  check_limit_switches();
  check_stop_and_drive_inputs();
  check_output_port();
  check_step_stalls();
  // Cleared before the interpreters run, so an error they set is not wiped in the same turn.
  if (step_queue_steps() == 0) state.last_error = 0;
  interpret_master();
  run_mode_interpreter(state.controller_mode);
  if (state.spindle_output_active) drive_spindle_output();
  drive_status_outputs();
  time_base_refresh();
  send_input_change_lines();
  report_schedule_slips();
  refresh_status_positions();
  if ((param(Param::RES21) & 1) != 0) refresh_signal_boxes();
}

}  // namespace tvlink
