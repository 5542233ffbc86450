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

// The time waited is summed poll by poll: one difference to the start comes
// round to 0 every day, so a wait of nearly a day whose last milliseconds
// fall between two polls would never end.
void time_base_wait_ms(int32_t duration_ms, bool (*stop)()) {
  time_base_refresh();
  int32_t last_ms = time_base_ms();
  int64_t waited_ms = 0;
  while (waited_ms < duration_ms && (stop == nullptr || !stop())) {
    rt_module().pause_host_wait();
    time_base_refresh();
    waited_ms += time_base_elapsed_ms(last_ms);
    last_ms = time_base_ms();
  }
}

}  // namespace tvlink
