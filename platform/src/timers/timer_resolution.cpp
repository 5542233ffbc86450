// The host's timer resolution behind the replaceable service.
#include "platform/timer_resolution.h"

#include <atomic>

#include "base/made_in_place.h"

namespace platform {
namespace {

// Linux timers and sleeps are precise to microseconds whatever a program asks.
class HostTimerResolution final : public TimerResolution {
 public:
  void Begin(uint32_t) override {}
  void End(uint32_t) override {}
};

std::atomic<TimerResolution*> g_installed_resolution{nullptr};

}  // namespace

TimerResolution& GetTimerResolution() {
  TimerResolution* installed = g_installed_resolution.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : MadeInPlaceOnFirstUse<HostTimerResolution>();
}

void SetTimerResolution(TimerResolution* resolution) {
  g_installed_resolution.store(resolution, std::memory_order_release);
}

}  // namespace platform
