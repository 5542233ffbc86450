// Start and stop of the real-time module around the installed implementation,
// the fallback blocks of a failed start, and the cycle callback's body.
#include "rt_module.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "controller.h"
#include "controller_display.h"
#include "controller_errors.h"
#include "controller_params.h"
#include "cycle_gate.h"
#include "platform/clock.h"
#include "shared_field.h"
#include "signal_table.h"
#include "step_queue.h"

namespace tvlink {
namespace {

// The driver device cannot be found: the system's "file not found".
constexpr int32_t kDriverMissingError = 2;

// Stands in while no driver library is present: every start fails at the
// driver's opening, so no callback and no cycle ever runs.
class MissingDriverModule final : public RtModule {
 public:
  RtStartResult start(const RtStartSettings&) override {
    return {kDriverMissingError, "Error - RTModul OpenDriver", nullptr, nullptr};
  }
  void stop() override {}
  TimeOfDay time_of_day() override { return system_time_of_day(); }
  void pause_host_wait() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
};

struct ModuleState {
  RtModule* installed = nullptr;
  bool started = false;
  bool module_owns_blocks = false;
  int32_t driver_error = 0;
  std::unique_ptr<StepMemory> fallback_step;
  std::unique_ptr<ToggleMemory> fallback_toggle;
};

ModuleState g_module;

MissingDriverModule& missing_driver_module() {
  static MissingDriverModule module;
  return module;
}

}  // namespace

RtModule& rt_module() {
  return g_module.installed != nullptr ? *g_module.installed : missing_driver_module();
}

void set_rt_module(RtModule* module) { g_module.installed = module; }

TimeOfDay system_time_of_day() {
  // The platform's local time has whole seconds; the hundredths count on the
  // monotonic clock from the moment the second was first seen.
  static std::mutex mutex;
  static int32_t seen_second_of_day = -1;
  static uint32_t second_seen_at_ms = 0;
  platform::Clock& clock = platform::GetClock();
  const platform::LocalDateTime now = clock.LocalNow();
  const uint32_t monotonic_ms = clock.MonotonicMs();
  const int32_t second_of_day = now.hour * 3600 + now.minute * 60 + now.second;
  std::lock_guard<std::mutex> lock(mutex);
  if (second_of_day != seen_second_of_day) {
    seen_second_of_day = second_of_day;
    second_seen_at_ms = monotonic_ms;
  }
  const uint32_t into_second_ms = std::min<uint32_t>(monotonic_ms - second_seen_at_ms, 999);
  return {now.hour, now.minute, now.second, static_cast<int32_t>(into_second_ms / 10)};
}

void rt_module_open() {
  if (g_module.started) return;
  g_module.started = true;
  RtStartSettings settings;
  settings.phase_pattern_output = param(Param::RES16) != 0;
  settings.fine_timer_resolution = param(Param::TMR) == 0;
  const RtStartResult result = rt_module().start(settings);
  g_module.module_owns_blocks = result.driver_error == 0 && result.step != nullptr && result.toggle != nullptr;
  if (g_module.module_owns_blocks) {
    attach_step_blocks(result.step, result.toggle);
  } else {
    if (result.failed_step_log_line != nullptr) log_line(result.failed_step_log_line);
    g_module.driver_error = result.driver_error;
    controller_error(kErrorRtModule);
    g_module.fallback_step = std::make_unique<StepMemory>();
    g_module.fallback_toggle = std::make_unique<ToggleMemory>();
    attach_step_blocks(g_module.fallback_step.get(), g_module.fallback_toggle.get());
  }
  push_port_tables();
}

void rt_module_close() {
  step_queue_flush();
  if (!g_module.started) return;
  detach_step_blocks();
  if (g_module.module_owns_blocks) {
    rt_module().stop();
  } else {
    g_module.fallback_step.reset();
    g_module.fallback_toggle.reset();
  }
  g_module.module_owns_blocks = false;
  g_module.started = false;
}

bool rt_module_started() { return g_module.started; }

int32_t rt_driver_error() { return g_module.driver_error; }

void rt_apply_step_settings() {
  StepMemory* memory = step_memory();
  if (memory == nullptr) return;
  store_shared(memory->pulse_delay_100ns, static_cast<uint32_t>(std::max(param(Param::TZ), 50) - 10));
  store_shared(memory->step_port, static_cast<uint32_t>(param(Param::SPORT)));
}

bool run_cycle_callback() {
  if (cycle_gate_enter()) {
    controller_cycle();
    cycle_gate_leave();
  }
  return !controller_stopping();
}

}  // namespace tvlink
