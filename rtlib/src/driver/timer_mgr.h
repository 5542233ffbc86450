// TimerMgr ("TimerMgr") and TimerPlusMgr ("TimerPlusMgr"): the user-mode
// side of the driver's timers. TimerMgr keeps the system's timer
// resolution raised while timers are in use and applies the library's
// delay rule; TimerPlusMgr's presence allows exact delays (flag 0x100).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "driver/manager.h"

namespace vemrel {

inline constexpr std::uint32_t kRequestRemoveTimer = 322;
inline constexpr std::uint32_t kRequestEnableTimer = 326;
inline constexpr std::uint32_t kRequestCancelTimer = 327;
inline constexpr std::uint32_t kRequestStartTimer = 328;
inline constexpr std::uint32_t kRequestStopTimer = 329;
inline constexpr std::uint32_t kRequestTimerState = 330;
inline constexpr std::uint32_t kRequestSetTimerResolution = 331;
inline constexpr std::uint32_t kRequestCreateTimer = 332;
inline constexpr std::uint32_t kRequestGetTimerResolution = 333;

// Take the delay exactly as given.
inline constexpr std::uint32_t kTimerExactDelay = 0x100;

struct TimerDelay {
  std::uint32_t delay;
  std::uint32_t flags;
};
// The delay rule: without exact delays (or without high-resolution timers)
// a delay is at least 1 ms, and whole milliseconds up to 20 ms become
// multiples of 9765 units.
TimerDelay applyDelayRule(std::uint32_t delay, std::uint32_t flags);

class TimerMgr final : public ManagerInstance<TimerMgr> {
 public:
  static constexpr const char* kName = "TimerMgr";
  static constexpr ErrorCode kNumber = 0x22;
  static constexpr ErrorCode kErrorCategory = kTimerCategory;
  static constexpr const char* kErrorNames[] = {
      "BVERROR_TIMER_NOT_INSTALLED",   "BVERROR_TIMER_REMOVED",         "BVERROR_TIMER_DISABLED",
      "BVERROR_TIMER_NOT_DISABLED",    "BVERROR_CANNOT_INSTALL_TIMER",  "BVERROR_NO_TIMER_AVAILABLE",
      "BVERROR_WAIT_CANCELLED",        "BVERROR_TIMER_ALREADY_RUNNING", "BVERROR_TIMER_ALREADY_STOPPED",
      "BVERROR_CANNOT_START_TIMER",    nullptr};
  static constexpr std::uint32_t kResolutionConfig = 1;

  explicit TimerMgr(Driver* driver);

  // Type 1: the default resolution.
  ErrorCode getConfig(std::uint32_t type, void* data) override;
  // Type 1: raises the resolution to *data, or to the default when data is null.
  ErrorCode setConfig(std::uint32_t type, void* data) override;
  void activate(bool on) override;

  // Begins value (ending the current one first) or ends it. Locked, so
  // that threads creating timers at once raise it exactly once.
  void setTimerResolution(std::uint32_t value, bool begin);
  std::uint32_t currentResolution() const;

 private:
  const std::uint32_t default_resolution_;
  mutable std::mutex resolution_mutex_;
  std::uint32_t current_resolution_ = 0;
};

class TimerPlusMgr final : public ManagerInstance<TimerPlusMgr> {
 public:
  static constexpr const char* kName = "TimerPlusMgr";
  static constexpr ErrorCode kNumber = 0x23;

  explicit TimerPlusMgr(Driver* driver);
  ~TimerPlusMgr() override;
  void activate(bool on) override;

  // The process flag of high-resolution timers: set while a TimerPlusMgr exists.
  static bool highResolutionTimers() { return high_resolution_timers_.load(std::memory_order_acquire); }

 private:
  static inline std::atomic<bool> high_resolution_timers_{false};
};

}  // namespace vemrel
