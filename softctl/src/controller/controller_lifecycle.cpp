// Opening and closing the link with the start-up and shutdown of the
// controller, on the host's thread.
#include "base/controller_display.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/cycle_gate.h"
#include "base/rt_module.h"
#include "base/time_base.h"
#include "base/version_info.h"
#include "controller/controller.h"
#include "controller/controller_modes.h"
#include "controller/master_commands.h"
#include "controller/rt_start.h"
#include "files/parameter_load.h"
#include "io/signal_table.h"
#include "io/status_window.h"
#include "link/controller_errors.h"
#include "link/host_link.h"
#include "link/signal_events.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

constexpr int32_t kStatusHeightWithBoxes = 524;
constexpr int32_t kStatusHeightWithoutBoxes = 484;
constexpr int32_t kInputSettleMs = 10;
constexpr int32_t kRunningOutput = 255;
constexpr int32_t kSelectableModes[] = {0, 1, 2, 4};

}  // namespace

void link_open() {
  if (link_is_open()) return;
  const bool allocated = open_host_link();
  // Raised once the link counts as open, so that the reply reaches the host
  // when at least the reply ring exists.
  if (!allocated) controller_error(kErrorMemory);
  controller_init();
}

void link_close() {
  if (!link_is_open()) return;
  controller_shutdown();
  close_host_link();
}

void controller_init() {
  // Nothing of the state the last session left reaches this one: a stop or
  // resynchronisation it asked for and no mode took, a limit or error of its
  // moves, the limit switches it saw last.
  reset_controller_state();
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
  // A set-up that is there but refused keeps the controller from running:
  // it never moves a machine on the built-in set-up.
  const bool loaded = load_parameters();

  const bool signal_boxes = (param(Param::RES21) & 1) != 0;
  display.set_status_height(signal_boxes ? kStatusHeightWithBoxes : kStatusHeightWithoutBoxes);
  display.show_signal_boxes(signal_boxes);
  display.set_status_label(StatusLabel::kDriverMode,
                           param(Param::RES16) == 0 ? kStepDirectionModeLabel : kPhasePatternModeLabel);
  if (param(Param::PR) != 0) display.show_log_window();
  log_line(" ");
  // Nothing the last session left unfinished reaches this one (its rings
  // start empty, host_link.h): a line begun is forgotten by every mode's
  // leave and by the master commands.
  for (int32_t mode : kSelectableModes) run_mode_leave(mode);
  forget_master_line();
  set_step_ring_wait_duty(wait_for_step_ring_room);

  // From here on cycles may fire; they skip their work until the gate opens,
  // so the steps below do not race with them.
  cycle_gate_reset();
  if (loaded) {
    rt_module_open();
  } else {
    rt_module_hold_back();
  }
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
  // The window that says why the controller does not run stays in view.
  if (!loaded) display.show_log_window();
  cycle_gate_open();
}

void link_check_driver() {
  if (link_is_open()) rt_module_driver_lost();
}

// Held open from the try that found it free until the start has opened it
// too: the driver opens once, not a second time from nothing.
void link_retry_held_start() {
  if (!link_is_open() || !rt_module_refused_for_held_lock() || !rt_module().hold_driver()) return;
  link_close();
  link_open();
  rt_module().release_driver();
}

void controller_shutdown() {
  // No cycle works or re-arms from here on, and none is in flight. A driver
  // closed under the controller took the cycle with it first.
  if (rt_module_driver_lost()) {
    cycle_gate_close_abandoned();
  } else {
    cycle_gate_close();
  }
  all_outputs_off();
  rt_module_close();
  log_window_close();
  controller_display().close_status_window();
}

}  // namespace tvlink
