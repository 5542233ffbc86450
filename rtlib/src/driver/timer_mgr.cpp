// The timer managers: the delay rule and the system's timer resolution.
#include "driver/timer_mgr.h"

#include "base/registry_config.h"
#include "driver/rtx_plus_mgr.h"
#include "driver/driver.h"
#include "platform/timer_resolution.h"
#include "vemrel/vemrel.h"

namespace vemrel {
namespace {

// Adjusts timer delays and keeps at most one raised system timer resolution on record for the
// process. The resolution is shared state under a mutex, and a new value begins only after the
// recorded one has been ended. Both managers register their kernel callables on activation, before
// the base class is told. The delay rule reads a process-wide flag that follows the lifetime of
// TimerPlusMgr.
constexpr std::uint32_t kOneMillisecond = 10000;
constexpr std::uint32_t kRoundedMillisecond = 9765;
constexpr std::uint32_t kRoundedLimit = 200000;

}  // namespace

TimerDelay applyDelayRule(std::uint32_t delay, std::uint32_t flags) {
  // The cleared flag is returned too, so the caller's flags match the delay that was computed.
  if (!TimerPlusMgr::highResolutionTimers()) flags &= ~kTimerExactDelay;
  if ((flags & kTimerExactDelay) == 0) {
    if (delay < kOneMillisecond) delay = kOneMillisecond;
    // Dividing first gives the count of milliseconds: 50000 becomes 5 * 9765 = 48825. A delay of
    // 0, raised to 10000 above, ends as 9765, while 15000 (not whole) and 210000 (over the limit)
    // stay as they are.
    if (delay <= kRoundedLimit && delay % kOneMillisecond == 0) delay = delay / kOneMillisecond * kRoundedMillisecond;
  }
  return {delay, flags};
}

TimerMgr::TimerMgr(Driver* driver)
    : ManagerInstance(driver), default_resolution_(readModuleConfig("Timer", "DefaultResolution", kOneMillisecond)) {}

ErrorCode TimerMgr::getConfig(std::uint32_t type, void* data) {
  if (type != kResolutionConfig) return badParam(1);
  if (data == nullptr) return badParam(2);
  *static_cast<std::uint32_t*>(data) = default_resolution_;
  return 0;
}

ErrorCode TimerMgr::setConfig(std::uint32_t type, void* data) {
  if (type != kResolutionConfig) return badParam(1);
  setTimerResolution(data != nullptr ? *static_cast<const std::uint32_t*>(data) : default_resolution_, true);
  return 0;
}

void TimerMgr::activate(bool on) {
  if (on == isActive()) return;
  if (on) {
    registerKernelCallables(*getDriver(), {
                                              {"BV_cancelTimer", reinterpret_cast<void*>(&BV_cancelTimer), 115},
                                              {"BV_startTimer", reinterpret_cast<void*>(&BV_startTimer), 116},
                                              {"BV_stopTimer", reinterpret_cast<void*>(&BV_stopTimer), 117},
                                          });
  } else {
    const std::lock_guard lock(resolution_mutex_);
    if (current_resolution_ != 0) platform::GetTimerResolution().End(current_resolution_);
    current_resolution_ = 0;
  }
  Manager::activate(on);
}

void TimerMgr::setTimerResolution(std::uint32_t value, bool begin) {
  platform::TimerResolution& system = platform::GetTimerResolution();
  const std::lock_guard lock(resolution_mutex_);
  // Beginning the recorded value again would add a Begin that the single End made for it later
  // does not match.
  if (begin && value == current_resolution_) return;
  if (begin && current_resolution_ != 0) system.End(current_resolution_);
  current_resolution_ = value;
  // With begin set, zero only ends the previous resolution and raises none.
  if (value == 0) return;
  if (begin) {
    system.Begin(value);
  } else {
    system.End(value);
  }
}

std::uint32_t TimerMgr::currentResolution() const {
  const std::lock_guard lock(resolution_mutex_);
  return current_resolution_;
}

TimerPlusMgr::TimerPlusMgr(Driver* driver) : ManagerInstance(driver) {
  // Set by construction, not by activate, so exact delays are accepted as soon as the object
  // exists.
  high_resolution_timers_.store(true, std::memory_order_release);
}

TimerPlusMgr::~TimerPlusMgr() { high_resolution_timers_.store(false, std::memory_order_release); }

void TimerPlusMgr::activate(bool on) {
  if (on == isActive()) return;
  if (on) {
    registerKernelCallables(*getDriver(),
                            {{"BV_setTimerResolution", reinterpret_cast<void*>(&BV_setTimerResolution), 118}});
  }
  Manager::activate(on);
}

}  // namespace vemrel
