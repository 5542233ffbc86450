// Start-up and shutdown of the controller, on the host's thread.
#include "controller.h"
#include "controller_display.h"
#include "controller_modes.h"
#include "controller_params.h"
#include "cycle_gate.h"
#include "parameter_load.h"
#include "rt_module.h"
#include "signal_events.h"
#include "signal_table.h"
#include "status_window.h"
#include "step_queue.h"
#include "time_base.h"
#include "version_info.h"

namespace tvlink {
namespace {

constexpr int32_t kStatusHeightWithBoxes = 524;
constexpr int32_t kStatusHeightWithoutBoxes = 484;
constexpr int32_t kInputSettleMs = 10;
constexpr int32_t kRunningOutput = 255;
constexpr int32_t kSlaveReferenceInput = 220;
constexpr int32_t kSelectableModes[] = {0, 1, 2, 4};

}  // namespace

void controller_init() {
  ControllerDisplay& display = controller_display();
  log_window_open();
  display.open_status_window();
  reset_status_positions();
  display.set_status_label(StatusLabel::kVersion, kVersionText);
  log_line(kControllerTitle);
  log_line(kVersionText);
  log_line(" ");

  clear_signal_tables();
  reset_watched_inputs();
  load_parameters();

  const bool signal_boxes = (param(Param::RES21) & 1) != 0;
  display.set_status_height(signal_boxes ? kStatusHeightWithBoxes : kStatusHeightWithoutBoxes);
  display.show_signal_boxes(signal_boxes);
  display.set_status_label(StatusLabel::kDriverMode,
                           param(Param::RES16) == 0 ? kStepDirectionModeLabel : kPhasePatternModeLabel);
  if (param(Param::PR) != 0) display.show_log_window();
  log_line(" ");
  for (int32_t mode : kSelectableModes) run_mode_leave(mode);

  // From here on cycles may fire; they skip their work until the gate opens,
  // so the steps below do not race with them.
  cycle_gate_reset();
  rt_module_open();
  read_inputs();
  time_base_wait_ms(kInputSettleMs);
  read_inputs();
  prime_input_change_edges();
  output_set(kRunningOutput);
  if (param(Param::RES12) == 0 || input_configured(kSlaveReferenceInput)) {
    step_queue_put_special(kSpecialWait50ms, 1);
  }
  display.minimise_log_window();
  if (param(Param::RES12) != 0) display.show_fourth_axis(true);
  cycle_gate_open();
}

void controller_shutdown() {
  // No cycle works or re-arms from here on, and none is in flight.
  cycle_gate_close();
  all_outputs_off();
  rt_module_close();
  log_window_close();
  controller_display().close_status_window();
}

}  // namespace tvlink
