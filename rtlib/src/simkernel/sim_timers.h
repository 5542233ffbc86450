// SimTimers: the simulated kernel's timers (requests 322-333) on the timer
// engine. A timer triggers a callback or sets an event after its delay and
// again every delay after that; with flag 2 it fires once and waits for
// the next start. Created timers run at once. Stop and cancel end the
// expiries; disable holds them until enable. The kernel-side start, stop
// and cancel are what kernel-mode routines reach, also from inside the
// routine a timer runs: like a timer's firing they take no lock (the
// timers are found in a table of atomic records, handle_slots.h), so the
// timer thread never waits for a thread that creates, removes or asks
// after a timer. Tests may switch to virtual time while no timer exists.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "base/error_codes.h"
#include "base/kernel_request.h"
#include "simkernel/handle_slots.h"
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

  // The requests of user mode; never on the real-time path.
  ErrorCode serve(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  void deviceClosed(DeviceHandle device);

  // The kernel side of BV_startTimer (delay 0: the timer's own), BV_stopTimer,
  // BV_cancelTimer and BV_setTimerResolution. Any thread, the timer thread
  // included: atomic operations only, no lock, no allocation.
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
  // time line at once. False in real time, where the caller spins. Any
  // thread: no lock.
  bool spendVirtualTime(std::uint32_t delay);

 private:
  struct Timer {
    // Fixed while the handle lives.
    SimTimerEngine::TimerId id = 0;
    DeviceHandle device = 0;
    KernelHandle object = 0;
    bool callback = false;
    std::uint32_t flags = 0;
    // Changed by the kernel side and the requests alike.
    std::atomic<bool> disabled{false};
    // Starts and enables between their look at the switch and their
    // arming: a disable stops the timer only once none is, so that none
    // arms it after the stop (a disabled timer that fires).
    std::atomic<std::uint32_t> arming{0};
    std::atomic<std::uint32_t> requested{0};
    std::atomic<std::uint32_t> performed{0};
    std::atomic<std::uint32_t> delay{0};
  };
  using Timers = HandleSlots<Timer, SimTimerEngine::kCapacity>;

  ErrorCode create(DeviceHandle device, KernelRequest& request);
  ErrorCode remove(KernelHandle timer);
  ErrorCode enable(KernelHandle timer, bool on);
  ErrorCode state(const KernelRequest& request);
  // The engine's action: on the real-time path.
  void fire(KernelHandle timer);
  // With the lock held.
  SimTimerEngine& engineLocked();
  void removeLocked(Timers::Pin& timer);
  // The engine of existing timers; null before the first.
  SimTimerEngine& engineOfTimers() { return *engine_in_use_.load(std::memory_order_acquire); }
  void arm(const Timer& timer, std::uint32_t delay);
  // Counts a start or an enable as arming while it lives.
  class Arming;

  // Creation and removal, the engine's making and the quiet mode; never
  // taken on the real-time path.
  std::mutex mutex_;
  SimCallbacks& callbacks_;
  SimEvents& events_;
  std::unique_ptr<SimTimerEngine> engine_;
  // engine_ for the lock-free side. Replaced only while no timer exists (a
  // test's set-up choosing virtual time).
  std::atomic<SimTimerEngine*> engine_in_use_{nullptr};
  Timers timers_{0x90801000, 0x10};  // kernel addresses, outside any application range
  std::size_t count_ = 0;            // timers that exist, under the lock
  std::atomic<std::uint32_t> resolution_{10000};
  bool held_ = false;
  std::atomic<bool> virtual_time_{false};
};

}  // namespace vemrel
