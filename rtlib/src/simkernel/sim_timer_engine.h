// SimTimerEngine: the simulated kernel's timers. Expiries are absolute
// times in 100-ns units on one monotonic time line, so a periodic timer
// re-arms at its previous expiry plus its period and never drifts. Two
// backends share all of this: real time, served by one timer thread that
// waits until shortly before the next expiry and spins the rest; and
// virtual time, where time moves only in advance() and the expiries run on
// the caller's thread.
//
// The timer thread takes no lock. Each timer's expiry is one word,
//
//   bits 63..16  the expiry, modulo 2^48 (325 days of 100 ns; compared
//                wrap-safe against the time now)
//   bits 15..4   a generation, moved on by every start, stop and expiry
//   bits 3..1    which of the timer's period slots holds its period
//   bit 0        armed
//
// changed only by compare-and-swap: a start, a stop and the timer thread's
// own firing never wait for each other, and whichever changes the word
// first wins (the thread fires an expiry only by moving the word on from
// the one it found, so a timer stopped or started again meanwhile is not
// fired for it). A start writes its period into a slot nobody else
// uses and names the slot in the word it swaps in, so the period goes
// with the expiry it armed: a start that lost the swap leaves no period
// of its own behind. The timer thread finds the earliest expiry by a scan of
// the timers' words; a start wakes it through a change signal, so a thread
// of normal priority never holds anything the timer thread waits for.
// Actions run with their timer pinned, so an action may stop, start or
// remove any timer, its own included.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/change_signal.h"
#include "platform/system_thread.h"
#include "simkernel/handle_slots.h"

namespace vemrel {

class SimTimerEngine {
 public:
  enum class Time { kReal, kVirtual };
  using TimerId = std::uint32_t;
  using Action = std::function<void()>;
  // Timers at once.
  static constexpr std::size_t kCapacity = 1024;

  explicit SimTimerEngine(Time time);
  ~SimTimerEngine();
  SimTimerEngine(const SimTimerEngine&) = delete;
  SimTimerEngine& operator=(const SimTimerEngine&) = delete;

  // Not on the timer thread (it allocates and takes the table's lock): 0
  // when kCapacity timers exist already.
  TimerId add(Action action);
  // False for an unknown timer. A running action finishes; the timer never
  // fires again. Any thread: no lock.
  bool remove(TimerId id);
  // Arms the timer to fire delay units from now and, with a period, every
  // period units after that; a running timer is re-armed. False for an
  // unknown timer or a delay of 0. Any thread, the timer thread included:
  // a compare-and-swap, no lock, no allocation.
  bool start(TimerId id, std::uint64_t delay, std::uint64_t period);
  enum class Arming { kArmed, kAlreadyArmed, kUnknown };
  // As start, for a timer that is not armed only; one that is stays as it
  // is (kAlreadyArmed), decided in the one compare-and-swap. A delay of 0
  // is kUnknown's false too.
  Arming startStopped(TimerId id, std::uint64_t delay, std::uint64_t period);
  // False for an unknown timer or one that is not armed. Any thread.
  bool stop(TimerId id);
  bool armed(TimerId id);
  // Expiries a periodic timer skipped because its action ran too late.
  std::uint64_t overruns(TimerId id);

  // Now, in 100-ns units on the engine's time line.
  std::uint64_t now() const;
  // Virtual time only: moves time on by units, running every expiry on the
  // way in order, each at its own time (one advancing thread at a time).
  void advance(std::uint64_t units);
  // While held no expiry runs: the timer thread waits, and advance() moves
  // time alone; what came due meanwhile runs late after the release (a
  // periodic timer once, its skipped periods counted as overruns).
  void hold(bool on);
  // Virtual time only (false otherwise): a routine that busy-waits spends
  // units of time, which moves on without running any expiry. Any thread.
  bool spend(std::uint64_t units);
  // Real time only: how long before an expiry the timer thread stops
  // sleeping and spins (default 50 us).
  void setSpin(std::uint64_t units);

 private:
  // Period slots of a timer: the one its word names, and one for each start
  // under way at the same moment.
  static constexpr std::uint32_t kPeriods = 8;
  struct Timer {
    Action action;  // written while the slot is free, read by pinned users
    std::atomic<std::uint64_t> expiry{0};  // the word above
    std::array<std::atomic<std::uint64_t>, kPeriods> periods{};
    // A bit per period slot that neither the word names nor a start fills.
    std::atomic<std::uint32_t> free_periods{0};
    std::atomic<std::uint64_t> overruns{0};
  };
  using Timers = HandleSlots<Timer, kCapacity>;
  // The earliest armed expiry a scan found.
  struct Due {
    TimerId id;
    std::uint64_t word;
    std::uint64_t now;   // the time the scan read
    std::int64_t ahead;  // units from now until it is due; 0 or less: due
  };

  // The time now, modulo 2^48 as the expiries hold it.
  std::uint64_t now48() const;
  // The timer thread's or the advancing thread's: a scan of the used slots.
  // The time is read only once an armed timer is found (a test's clock may
  // be gone by the time the engine has nothing to do).
  std::optional<Due> earliest();
  // Fires the expiry found, at now: moves the word on (re-armed one period
  // later, or disarmed) and runs the action, unless the word changed since.
  void fire(const Due& due, std::uint64_t now);
  // A start's own period slot, filled with its period; given back when its
  // start lost, or when a later start's word replaced its word.
  static std::uint32_t takePeriod(Timer& timer, std::uint64_t period);
  static void givePeriod(Timer& timer, std::uint32_t slot);
  void run();

  const Time time_;
  Timers timers_{1, 1};
  std::mutex adding_;     // one insert at a time; never on the timer thread
  std::mutex advancing_;  // one advancing thread at a time (virtual time)
  platform::ChangeSignal changes_;  // a start, a hold, stopping: the timer thread looks again
  std::atomic<std::uint64_t> virtual_now_{0};
  std::atomic<std::uint64_t> spin_{500};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> held_{false};
  std::unique_ptr<platform::SystemThread> thread_;
};

}  // namespace vemrel
