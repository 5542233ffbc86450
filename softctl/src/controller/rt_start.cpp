// Start and stop of the real-time module and the fallback blocks of a failed
// start.
#include "controller/rt_start.h"

#include <memory>

#include "base/controller_display.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/rt_module.h"
#include "io/signal_table.h"
#include "link/controller_errors.h"
#include "link/controller_reply.h"
#include "planning/queued_braking.h"
#include "steps/step_memory.h"
#include "steps/step_queue.h"

namespace tvlink {
namespace {

struct ModuleState {
  bool started = false;
  bool module_owns_blocks = false;
  bool driver_lost = false;
  bool refused_for_held_lock = false;
  std::unique_ptr<StepMemory> fallback_step;
  std::unique_ptr<ToggleMemory> fallback_toggle;
};

ModuleState g_module;

void attach_fallback_blocks() {
  g_module.fallback_step = std::make_unique<StepMemory>();
  g_module.fallback_toggle = std::make_unique<ToggleMemory>();
  attach_step_blocks(g_module.fallback_step.get(), g_module.fallback_toggle.get());
}

}  // namespace

void rt_module_open() {
  if (g_module.started) return;
  g_module.started = true;
  RtStartSettings settings;
  settings.phase_pattern_output = param(Param::RES16) != 0;
  settings.fine_timer_resolution = param(Param::TMR) == 0;
  const RtStartResult result = rt_module().start(settings);
  g_module.module_owns_blocks = result.driver_error == 0 && result.step != nullptr && result.toggle != nullptr;
  g_module.refused_for_held_lock = !g_module.module_owns_blocks && result.refused_for_held_lock;
  if (g_module.module_owns_blocks) {
    attach_step_blocks(result.step, result.toggle);
    // Said in the log window and, since the operator looks at the main
    // program, in its session log too.
    if (result.warning_log_line != nullptr) {
      log_line(result.warning_log_line);
      reply_host_note(result.warning_log_line);
    }
  } else {
    if (result.failed_step_log_line != nullptr) {
      log_line(result.failed_step_log_line);
      if (result.failure_for_host) reply_host_note(result.failed_step_log_line);
    }
    set_rt_driver_error(result.driver_error);
    controller_error(kErrorRtModule);
    attach_fallback_blocks();
  }
  push_port_tables();
}

void rt_module_hold_back() {
  if (g_module.started) return;
  g_module.started = true;
  g_module.module_owns_blocks = false;
  attach_fallback_blocks();
  push_port_tables();
}

bool rt_module_refused_for_held_lock() { return g_module.refused_for_held_lock; }

bool rt_module_driver_lost() {
  if (g_module.driver_lost) return true;
  if (!g_module.started || !g_module.module_owns_blocks) return false;
  const uint32_t lost = rt_module().driver_lost();
  if (lost == 0) return false;
  g_module.driver_lost = true;
  // The driver removed the cycle's callback before it freed the blocks: no
  // cycle runs any more, and nothing may read the old blocks (not even for
  // the positions they reached, which the stopped output makes unknown).
  g_module.module_owns_blocks = false;
  attach_fallback_blocks();
  push_port_tables();
  step_queue_flush();
  ControllerState& state = controller_state();
  state.machine_referenced = false;
  state.resync_request = true;
  log_line("Error - RTModul driver closed");
  set_rt_driver_error(static_cast<int32_t>(lost));
  controller_error(kErrorRtModule);
  return true;
}

void rt_module_close() {
  step_queue_flush();
  if (!g_module.started) return;
  // The callbacks write the output bytes on their next tick, which may never
  // come now: the last bytes handed over (every output off at the close)
  // would not reach the ports.
  // A real port whose device failed may keep outputs on: the log says so.
  if (g_module.module_owns_blocks && !write_output_bytes_to_ports()) log_line("Error - RTModul port write failed");
  detach_step_blocks();
  if (g_module.module_owns_blocks) {
    rt_module().stop();
  } else {
    g_module.fallback_step.reset();
    g_module.fallback_toggle.reset();
  }
  g_module.module_owns_blocks = false;
  g_module.driver_lost = false;
  g_module.refused_for_held_lock = false;
  g_module.started = false;
}

}  // namespace tvlink
