// SimTimers: the simulated kernel's timers (requests 322-333) on the timer
// engine. A timer triggers a callback or sets an event after its delay and
// again every delay after that; with flag 2 it fires once and waits for
// the next start. Created timers run at once. Stop and cancel end the
// expiries; disable holds them until enable. The kernel-side start, stop
// and cancel are what kernel-mode routines reach, also from inside the
// routine a timer runs. Tests may switch to virtual time while no timer
// exists.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "base/error_codes.h"
#include "base/kernel_request.h"
#include "simkernel/kernel_device.h"
#include "simkernel/sim_callbacks.h"
#include "simkernel/sim_events.h"
#include "simkernel/sim_timer_engine.h"

namespace vemrel {

inline constexpr std::uint32_t kTimerOneShot = 0x2;

// What a callback that a timer triggers receives as its context.
struct SimTimerContext {
  std::uint32_t type;  // kTimerContextType
  KernelHandle timer;
  std::uint32_t delay;
};
inline constexpr std::uint32_t kTimerContextType = 1;

class SimTimers {
 public:
  SimTimers(SimCallbacks& callbacks, SimEvents& events) : callbacks_(callbacks), events_(events) {}

  ErrorCode serve(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  void deviceClosed(DeviceHandle device);

  // The kernel side of BV_startTimer (delay 0: the timer's own), BV_stopTimer,
  // BV_cancelTimer and BV_setTimerResolution.
  ErrorCode start(KernelHandle timer, std::uint32_t flags, std::uint32_t delay);
  ErrorCode stop(KernelHandle timer);
  ErrorCode cancel(KernelHandle timer);
  ErrorCode setResolution(std::uint32_t resolution, std::uint32_t flags);

  // The engine the timers run on (real time unless a test chose virtual time).
  SimTimerEngine& engine();
  // False while timers exist.
  bool useVirtualTime(bool on);
  // The kernel's quiet mode: no timer fires while it lasts.
  void holdDispatch(bool on);
  // A kernel-mode busy wait in virtual time: the time passes on the engine's
  // time line at once. False in real time, where the caller spins.
  bool spendVirtualTime(std::uint32_t delay);

 private:
  struct Timer {
    SimTimerEngine::TimerId id = 0;
    DeviceHandle device = 0;
    KernelHandle object = 0;
    bool callback = false;
    std::uint32_t flags = 0;
    bool disabled = false;
    std::uint32_t requested = 0;
    std::uint32_t performed = 0;
    SimTimerContext context{};
  };

  ErrorCode create(DeviceHandle device, KernelRequest& request);
  ErrorCode remove(KernelHandle timer);
  ErrorCode enable(KernelHandle timer, bool on);
  ErrorCode state(const KernelRequest& request);
  void fire(KernelHandle timer);
  // With the lock held.
  SimTimerEngine& engineLocked();
  bool arm(const Timer& timer);

  std::mutex mutex_;
  SimCallbacks& callbacks_;
  SimEvents& events_;
  std::unique_ptr<SimTimerEngine> engine_;
  std::map<KernelHandle, Timer> timers_;
  KernelHandle next_handle_ = 0x90801000;  // kernel addresses, outside any application range
  std::uint32_t resolution_ = 10000;
  bool held_ = false;
  bool virtual_time_ = false;
};

}  // namespace vemrel
