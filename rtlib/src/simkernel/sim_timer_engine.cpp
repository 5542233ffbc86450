// The simulated kernel's timer engine, in real and in virtual time.
#include "simkernel/sim_timer_engine.h"

#include <algorithm>
#include <chrono>

#include "platform/clock.h"
#include "platform/named_objects.h"

namespace vemrel {
namespace {

using Units = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;

// The monotonic clock's time point of a time on the engine's time line
// (the platform's performance counter, 100-ns units of CLOCK_MONOTONIC).
std::chrono::steady_clock::time_point steadyTimeOf(std::uint64_t units) {
  const std::uint64_t now = static_cast<std::uint64_t>(platform::GetClock().PerformanceCounter());
  // The unsigned difference turns negative in the cast when the time has passed: units 100 at now
  // 150 gives -50, a time point 5 microseconds ago, and the wait ends at once.
  const auto ahead = static_cast<std::int64_t>(units - now);
  return std::chrono::steady_clock::now() + Units(ahead);
}

}  // namespace

SimTimerEngine::SimTimerEngine(Time time) : time_(time) {
  // In virtual time there is no thread: expiries run inside advance(), on its caller's thread.
  if (time_ != Time::kReal) return;
  thread_ = platform::SystemThread::Create(
      [this] {
        run();
        return 0u;
      },
      false, platform::kThreadPriorityTimeCritical);
}

SimTimerEngine::~SimTimerEngine() {
  {
    const std::lock_guard lock(mutex_);
    // Set under the lock, so that run() cannot miss it between testing the flag and starting to
    // wait.
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_ != nullptr) thread_->Wait(platform::kInfiniteWait);
}

SimTimerEngine::TimerId SimTimerEngine::add(Action action) {
  const std::lock_guard lock(mutex_);
  const TimerId id = next_id_++;
  timers_[id].action = std::make_shared<Action>(std::move(action));
  // Each timer has one live expiry at most; the rest is room for stale ones.
  const std::size_t room = std::max<std::size_t>(64, 4 * timers_.size());
  if (heap_.capacity() < room) heap_.reserve(room);
  return id;
}

// Does not wait for an action already running. A queued expiry stays in the heap until live()
// finds its timer gone.
bool SimTimerEngine::remove(TimerId id) {
  const std::lock_guard lock(mutex_);
  return timers_.erase(id) != 0;
}

// A period of 0 makes a one-shot timer. Starting an armed timer replaces its expiry: the raised
// generation makes the queued one stale without a search of the heap.
bool SimTimerEngine::start(TimerId id, std::uint64_t delay, std::uint64_t period) {
  {
    const std::lock_guard lock(mutex_);
    const auto found = timers_.find(id);
    if (found == timers_.end() || delay == 0) return false;
    Timer& timer = found->second;
    timer.period = period;
    timer.armed = true;
    ++timer.generation;
    queue({clockNow() + delay, id, timer.generation});
  }
  // The timer thread may be waiting for a later expiry than this one.
  changed_.notify_all();
  return true;
}

bool SimTimerEngine::stop(TimerId id) {
  const std::lock_guard lock(mutex_);
  const auto found = timers_.find(id);
  if (found == timers_.end() || !found->second.armed) return false;
  found->second.armed = false;
  ++found->second.generation;
  return true;
}

bool SimTimerEngine::armed(TimerId id) const {
  const std::lock_guard lock(mutex_);
  const auto found = timers_.find(id);
  return found != timers_.end() && found->second.armed;
}

std::uint64_t SimTimerEngine::overruns(TimerId id) const {
  const std::lock_guard lock(mutex_);
  const auto found = timers_.find(id);
  return found != timers_.end() ? found->second.overruns : 0;
}

std::uint64_t SimTimerEngine::now() const {
  const std::lock_guard lock(mutex_);
  return clockNow();
}

// Called with mutex_ held, which guards virtual_now_.
std::uint64_t SimTimerEngine::clockNow() const {
  if (time_ == Time::kVirtual) return virtual_now_;
  return static_cast<std::uint64_t>(platform::GetClock().PerformanceCounter());
}

void SimTimerEngine::hold(bool on) {
  {
    const std::lock_guard lock(mutex_);
    // Time goes on while held and expiries stay queued. After the release they run late, and a
    // periodic timer counts the periods it missed.
    held_ = on;
  }
  changed_.notify_all();
}

void SimTimerEngine::setSpin(std::uint64_t units) {
  const std::lock_guard lock(mutex_);
  spin_ = units;
}

std::size_t SimTimerEngine::queuedExpiries() const {
  const std::lock_guard lock(mutex_);
  return heap_.size();
}

bool SimTimerEngine::live(const Expiry& expiry) const {
  const auto found = timers_.find(expiry.id);
  return found != timers_.end() && found->second.armed && found->second.generation == expiry.generation;
}

void SimTimerEngine::queue(const Expiry& expiry) {
  // Dropping stale expiries makes room without allocating: add() reserves at least four entries
  // per timer, and each timer has at most one live expiry. The removal breaks the heap order, so
  // it is rebuilt.
  if (heap_.size() == heap_.capacity()) {
    std::erase_if(heap_, [this](const Expiry& queued) { return !live(queued); });
    std::make_heap(heap_.begin(), heap_.end(), std::greater<>{});
  }
  heap_.push_back(expiry);
  std::push_heap(heap_.begin(), heap_.end(), std::greater<>{});
}

// The pointer leads into heap_ and is good only until the heap changes or the lock is released.
const SimTimerEngine::Expiry* SimTimerEngine::earliest() {
  while (!heap_.empty()) {
    const Expiry& top = heap_.front();
    if (live(top)) return &top;
    std::pop_heap(heap_.begin(), heap_.end(), std::greater<>{});
    heap_.pop_back();
  }
  return nullptr;
}

// Needs a live expiry at the front, as earliest() leaves it, under the same lock. The next expiry
// is queued before the action runs, so an action that stops or restarts its own timer has the last
// word.
void SimTimerEngine::fire(std::unique_lock<std::mutex>& lock, std::uint64_t now) {
  const Expiry due = heap_.front();
  std::pop_heap(heap_.begin(), heap_.end(), std::greater<>{});
  heap_.pop_back();
  Timer& timer = timers_.at(due.id);
  if (timer.period == 0) {
    timer.armed = false;
  } else {
    // The next expiry keeps the phase of the first: late runs skip whole
    // periods instead of firing in a burst.
    std::uint64_t next = due.at + timer.period;
    if (next <= now) {
      // Due at 1000 with period 100 and run at 1250, two expiries were missed: overruns grows by 2
      // and the next is at 1300.
      const std::uint64_t missed = (now - due.at) / timer.period;
      timer.overruns += missed;
      next = due.at + (missed + 1) * timer.period;
    }
    queue({next, due.id, due.generation});
  }
  // The action runs unlocked so that it may call the engine, even to remove its own timer; this
  // copy keeps it alive, and timer must not be used afterwards.
  const std::shared_ptr<Action> action = timer.action;
  lock.unlock();
  (*action)();
  lock.lock();
}

void SimTimerEngine::advance(std::uint64_t units) {
  std::unique_lock lock(mutex_);
  // Fixed before any action runs. If advance(100) from 0 fires a timer at 50 whose action spends
  // 80, time ends at 130, not back at 100.
  const std::uint64_t target = virtual_now_ + units;
  for (const Expiry* next = earliest(); !held_ && next != nullptr && next->at <= target; next = earliest()) {
    // An expiry passed while a routine spent time runs late, never back in time.
    virtual_now_ = std::max(virtual_now_, next->at);
    fire(lock, virtual_now_);
  }
  virtual_now_ = std::max(virtual_now_, target);
}

// Can be called from an action, since fire() has released the mutex by then.
bool SimTimerEngine::spend(std::uint64_t units) {
  if (time_ != Time::kVirtual) return false;
  const std::lock_guard lock(mutex_);
  virtual_now_ += units;
  return true;
}

void SimTimerEngine::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const Expiry* next = held_ ? nullptr : earliest();
    if (next == nullptr) {
      changed_.wait(lock);
      continue;
    }
    // Copied, because the expiry may be gone once the lock is released.
    const std::uint64_t at = next->at;
    std::uint64_t now = clockNow();
    // With an expiry at 10000, a spin of 500 and now at 2000, the thread sleeps until 9500 and
    // polls the clock from there to 10000.
    if (now + spin_ < at) {
      // An absolute monotonic wait, ended early by any start or by stopping.
      changed_.wait_until(lock, steadyTimeOf(at - spin_));
      continue;
    }
    if (now < at) {
      // Polls unlocked, so that other threads can start and stop timers meanwhile.
      lock.unlock();
      while (static_cast<std::uint64_t>(platform::GetClock().PerformanceCounter()) < at) {
      }
      lock.lock();
      continue;  // the heap may have changed meanwhile
    }
    fire(lock, now);
  }
}

}  // namespace vemrel
