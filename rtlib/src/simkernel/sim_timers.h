// SimTimers: the simulated kernel's timers (requests 322-333) on the timer
// engine. A timer triggers a callback or sets an event after its delay and
// again every delay after that; with flag 2 it fires once and waits for
// the next start. Created timers run at once. Stop and cancel end the
// expiries; disable holds them until enable. The kernel-side start, stop
// and cancel are what kernel-mode routines reach, also from inside the
// routine a timer runs. Tests may switch to virtual time while no timer
// exists.
//
// In real time the timers of kernel-mode routines (the step output's) run
// on an engine of their own, and the timers that wake a user-mode
// callback's thread or set an event on another, so that the thread that
// steps and a user-mode callback's thread (the controller's cycle, which
// starts and stops its own timer) take no lock in common: each timer has
// its own lock for its start, stop, enabling and removal, the table's lock
// is only for finding a timer by handle, and a routine's calls on the
// timer that runs it need no look-up. A timer's counts and delay are
// atomic for the firing, which takes no lock of the timers.
#pragma once

#include <atomic>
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

  // The engine of the kernel-mode routines' timers (real time unless a test
  // chose virtual time, where every timer runs on it).
  SimTimerEngine& engine();
  // False while timers exist.
  bool useVirtualTime(bool on);
  // As the last device closes, no timer left: the real-time engines end, so
  // that the next session's timers run on threads of the scheduling its
  // open asked for (a thread takes its policy as it starts). Never from an
  // engine's own thread (a kernel-mode routine's close does not get here:
  // it is itself under way).
  void endThreadsWhenUnused();
  // The kernel's quiet mode: no timer fires while it lasts.
  void holdDispatch(bool on);
  // A kernel-mode busy wait in virtual time: the time passes on the engine's
  // time line at once. False in real time, where the caller spins.
  bool spendVirtualTime(std::uint32_t delay);

 private:
  struct Timer {
    // Fixed from the creation on.
    KernelHandle handle = 0;
    DeviceHandle device = 0;
    KernelHandle object = 0;
    SimCallbacks::Target callback;  // null: the timer sets the event object
    std::uint32_t flags = 0;
    SimTimerEngine* engine = nullptr;
    SimTimerEngine::TimerId id = 0;
    // Start, stop, enabling and removal take the timer's own lock.
    std::mutex mutex;
    bool disabled = false;
    std::atomic<bool> removed{false};  // read by the firing without the lock
    std::atomic<std::uint32_t> delay{0};
    std::atomic<std::uint32_t> requested{0};
    std::atomic<std::uint32_t> performed{0};
  };

  ErrorCode create(DeviceHandle device, KernelRequest& request);
  ErrorCode remove(KernelHandle timer);
  ErrorCode enable(KernelHandle timer, bool on);
  ErrorCode state(const KernelRequest& request);
  // Runs operation(timer) under the timer's own lock; kInvalidHandle for an
  // unknown or removed timer.
  template <class Operation>
  ErrorCode onTimer(KernelHandle handle, Operation operation);
  // Under the timer's own lock: it never fires again.
  static void removeLocked(Timer& timer);
  void fire(Timer& timer);
  // With the lock held: the engine of a timer's routine.
  SimTimerEngine& engineLocked(bool kernel_mode_routine);
  static bool arm(const Timer& timer);

  std::mutex mutex_;  // the table, the engines and the settings; not the timers' own state
  SimCallbacks& callbacks_;
  SimEvents& events_;
  // Kernel-mode routines' timers; in virtual time every timer's.
  std::unique_ptr<SimTimerEngine> engine_;
  // Real time: the timers that wake a user-mode callback's thread or set an event.
  std::unique_ptr<SimTimerEngine> wake_engine_;
  std::map<KernelHandle, std::shared_ptr<Timer>> timers_;
  KernelHandle next_handle_ = 0x90801000;  // kernel addresses, outside any application range
  std::uint32_t resolution_ = 10000;
  bool held_ = false;
  std::atomic<bool> virtual_time_{false};
  // The timer whose action runs on this thread: its routine's calls on it.
  static thread_local Timer* t_firing;
};

}  // namespace vemrel
