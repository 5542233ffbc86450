// The time base and its midnight-safe comparison.
#include "base/time_base.h"

#include <atomic>

#include "base/rt_module.h"

namespace tvlink {
namespace {

std::atomic<int32_t> g_time_base_ms{0};

}  // namespace

int32_t time_of_day_ms(const TimeOfDay& time) {
  return time.hours * 3600000 + time.minutes * 60000 + time.seconds * 1000 + time.hundredths * 10;
}

void time_base_refresh() {
  g_time_base_ms.store(time_of_day_ms(rt_module().time_of_day()), std::memory_order_relaxed);
}

int32_t time_base_ms() { return g_time_base_ms.load(std::memory_order_relaxed); }

void time_base_clear() { g_time_base_ms.store(0, std::memory_order_relaxed); }

int32_t time_base_elapsed_ms(int32_t since_ms) {
  const int64_t difference = static_cast<int64_t>(time_base_ms()) - since_ms;
  return static_cast<int32_t>(((difference % kMsPerDay) + kMsPerDay) % kMsPerDay);
}

void time_base_wait_ms(int32_t duration_ms) {
  const int32_t start_ms = time_base_ms();
  for (;;) {
    time_base_refresh();
    if (time_base_elapsed_ms(start_ms) >= duration_ms) return;
    rt_module().pause_host_wait();
  }
}

}  // namespace tvlink
