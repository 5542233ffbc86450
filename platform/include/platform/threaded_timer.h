// A timer whose own thread measures the interval and hands every tick to the
// owner's thread (the GUI thread), where it runs; ticks never overlap.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// Timing: the timer thread waits one interval on the steady clock, hands the
// tick over, and starts the next wait when the hand-over has come back. The
// period is therefore the interval plus the time the owner's thread needed
// to take and run the tick; time lost is not made up (the program calibrates
// its clock for that), so a slow tick is followed neither at once nor by a
// burst of the ticks it held up.
//
// Threads: everything but the waiting happens on the owner's thread: the
// timer is made, set and destroyed there, and its ticks run there through the
// dispatch function. The timer thread blocks in dispatch while a tick is
// handed over. Disabling or destroying the timer never waits for that: a tick
// still on its way finds the timer disabled or gone and does nothing, and
// when the timer is destroyed during a hand-over, its thread ends by itself
// as soon as dispatch returns.
class TThreadedTimer {
 public:
  // Runs tick on the owner's thread and returns once it has run, or once it
  // is certain never to run (the owner's loop has ended). Called on the timer
  // thread only; it must not depend on the timer object, which may be gone by
  // the time dispatch returns. In the program a blocking queued call into the
  // GUI thread. Without one, ticks run on the timer thread itself.
  using Dispatch = std::function<void(const std::function<void()>& tick)>;
  // OnTimer(sender).
  using NotifyEvent = std::function<void(TThreadedTimer& sender)>;

  // Disabled, interval 1000 ms, priority tpNormal; the thread waits.
  explicit TThreadedTimer(Dispatch dispatch);
  ~TThreadedTimer();
  TThreadedTimer(const TThreadedTimer&) = delete;
  TThreadedTimer& operator=(const TThreadedTimer&) = delete;

  bool Enabled() const { return enabled_; }
  // Enabling starts a new period: the first tick comes one interval later.
  // With interval 0 the timer stays silent unless AllowZero is set, then it
  // ticks back to back, each tick after the previous one has run.
  void SetEnabled(bool value);
  bool AllowZero() const { return allow_zero_; }
  // Takes effect the next time the timer is enabled.
  void SetAllowZero(bool value) { allow_zero_ = value; }
  uint32_t GetInterval() const { return interval_ms_; }
  // A new interval restarts the period of a running timer.
  void SetInterval(uint32_t interval_ms);
  TThreadPriority GetThreadPriority() const { return priority_; }
  // Best effort: the timer thread's nice value relative to the process's;
  // what the system refuses (raising priority without the right) is ignored.
  void SetThreadPriority(TThreadPriority priority);
  void SetOnTimer(NotifyEvent handler) { on_timer_ = std::move(handler); }

  // One tick on the owner's thread: OnTimer, when the timer is enabled and
  // has one. An exception from OnTimer is dropped and the timer runs on.
  // OnTimer may destroy the timer.
  void DoTimer();

 private:
  struct Shared;
  static void RunThread(std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  std::atomic<bool> enabled_{false};
  bool allow_zero_ = false;
  uint32_t interval_ms_ = 1000;
  TThreadPriority priority_ = TThreadPriority::tpNormal;
  NotifyEvent on_timer_;
};

}  // namespace platform
