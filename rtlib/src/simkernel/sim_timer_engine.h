// SimTimerEngine: the simulated kernel's timers. Expiries are absolute
// times in 100-ns units on one monotonic time line, kept in a min-heap, so a
// periodic timer re-arms at its previous expiry plus its period and never
// drifts. Actions run without the engine's lock, so an action may stop,
// start or remove any timer, its own included. Two backends share all of
// this: real time, served by one timer thread that waits until shortly
// before the next expiry and spins the rest; and virtual time, where time
// moves only in advance() and the expiries run on the caller's thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/system_thread.h"

namespace vemrel {

class SimTimerEngine {
 public:
  enum class Time { kReal, kVirtual };
  using TimerId = std::uint32_t;
  using Action = std::function<void()>;

  explicit SimTimerEngine(Time time);
  ~SimTimerEngine();
  SimTimerEngine(const SimTimerEngine&) = delete;
  SimTimerEngine& operator=(const SimTimerEngine&) = delete;

  TimerId add(Action action);
  // False for an unknown timer. A running action finishes; the timer never fires again.
  bool remove(TimerId id);
  // Arms the timer to fire delay units from now and, with a period, every
  // period units after that; a running timer is re-armed. False for an
  // unknown timer or a delay of 0.
  bool start(TimerId id, std::uint64_t delay, std::uint64_t period);
  // False for an unknown timer or one that is not armed.
  bool stop(TimerId id);
  bool armed(TimerId id) const;
  // Expiries a periodic timer skipped because its action ran too late.
  std::uint64_t overruns(TimerId id) const;

  // Now, in 100-ns units on the engine's time line.
  std::uint64_t now() const;
  // Virtual time only: moves time on by units, running every expiry on the
  // way in order, each at its own time.
  void advance(std::uint64_t units);
  // While held no expiry runs: the timer thread waits, and advance() moves
  // time alone; what came due meanwhile runs late after the release (a
  // periodic timer once, its skipped periods counted as overruns).
  void hold(bool on);
  // Virtual time only (false otherwise): a routine that busy-waits spends
  // units of time, which moves on without running any expiry.
  bool spend(std::uint64_t units);
  // Real time only: how long before an expiry the timer thread stops
  // sleeping and spins (default 50 us).
  void setSpin(std::uint64_t units);
  // Expiries queued, the ones a later start or stop made stale included.
  std::size_t queuedExpiries() const;

 private:
  struct Timer {
    std::shared_ptr<Action> action;
    std::uint64_t period = 0;
    std::uint64_t generation = 0;  // bumped by every start, stop and remove
    bool armed = false;
    std::uint64_t overruns = 0;
  };
  struct Expiry {
    std::uint64_t at;
    TimerId id;
    std::uint64_t generation;
    bool operator>(const Expiry& other) const { return at > other.at; }
  };

  std::uint64_t clockNow() const;
  // With the lock held: queues an expiry. The queue's room is taken when a
  // timer is added, never on the timer thread: a start that finds it full
  // first drops the stale entries (a restart leaves its earlier expiry
  // behind), so a routine that re-arms its timer on every tick, however
  // late the ticks come, allocates nothing.
  void queue(const Expiry& expiry);
  bool live(const Expiry& expiry) const;
  // With the lock held: drops stale entries; the earliest live expiry, or null.
  const Expiry* earliest();
  // With the lock held, for the due earliest entry: re-arms a periodic timer,
  // then runs the action with the lock released.
  void fire(std::unique_lock<std::mutex>& lock, std::uint64_t now);
  void run();

  const Time time_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<TimerId, Timer> timers_;
  std::vector<Expiry> heap_;  // a heap by std::greater: the earliest first
  TimerId next_id_ = 1;
  std::uint64_t virtual_now_ = 0;
  std::uint64_t spin_ = 500;
  bool stopping_ = false;
  bool held_ = false;
  std::unique_ptr<platform::SystemThread> thread_;
};

}  // namespace vemrel
