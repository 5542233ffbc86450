// The installed real-time module, the built-in one (the driver library's, or
// that of a missing driver) and the platform's wall clock.
#include "base/rt_module.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/clock.h"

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
  bool write_port(uint32_t, uint8_t) override { return true; }
  void stop() override {}
  TimeOfDay time_of_day() override { return system_time_of_day(); }
  uint32_t machine_ms() override { return platform::GetClock().MonotonicMs(); }
  void pause_host_wait() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
};

RtModule* g_installed = nullptr;
RtModule* g_builtin = nullptr;
int32_t g_driver_error = 0;

MissingDriverModule& missing_driver_module() {
  static MissingDriverModule module;
  return module;
}

}  // namespace

RtModule& rt_module() {
  if (g_installed != nullptr) return *g_installed;
  return g_builtin != nullptr ? *g_builtin : missing_driver_module();
}

void set_rt_module(RtModule* module) { g_installed = module; }

void set_builtin_rt_module(RtModule* module) { g_builtin = module; }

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

int32_t rt_driver_error() { return g_driver_error; }

void set_rt_driver_error(int32_t code) { g_driver_error = code; }

}  // namespace tvlink
