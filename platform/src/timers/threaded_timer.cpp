// The threaded timer: a waiting thread, deadlines on the steady clock, and a
// hand-over to the owner's thread that cannot deadlock.
#include "platform/threaded_timer.h"

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "process/platform_threads.h"
#include "process/thread_nice.h"

namespace platform {

using SteadyClock = std::chrono::steady_clock;

// What the owner and the timer thread share; kept alive by the thread, so a
// thread that outlives its timer (destroyed during a hand-over) still has it.
struct TThreadedTimer::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  const Dispatch dispatch;
  int base_nice = 0;

  // Under mutex:
  TThreadedTimer* owner = nullptr;  // null once the timer is destroyed
  bool running = false;
  bool terminated = false;
  bool in_dispatch = false;
  uint32_t interval_ms = 1000;
  SteadyClock::time_point next_tick{};
  pid_t thread_id = 0;
  TThreadPriority priority = TThreadPriority::tpNormal;

  explicit Shared(Dispatch hand_over) : dispatch(std::move(hand_over)) {}

  // On the owner's thread, through dispatch.
  void TickOnOwnerThread() {
    TThreadedTimer* timer = nullptr;
    {
      std::lock_guard lock(mutex);
      timer = owner;
    }
    if (timer != nullptr) timer->DoTimer();
  }
};

namespace {

int NiceOffset(TThreadPriority priority) {
  switch (priority) {
    case TThreadPriority::tpIdle: return 19;
    case TThreadPriority::tpLowest: return 10;
    case TThreadPriority::tpLower: return 5;
    case TThreadPriority::tpNormal: return 0;
    case TThreadPriority::tpHigher: return -5;
    case TThreadPriority::tpHighest: return -10;
    case TThreadPriority::tpTimeCritical: return -20;
  }
  return 0;
}

void ApplyPriority(pid_t thread_id, TThreadPriority priority, int base_nice) {
  process::SetThreadNice(thread_id, base_nice, NiceOffset(priority));
}

}  // namespace

TThreadedTimer::TThreadedTimer(Dispatch dispatch)
    : shared_(std::make_shared<Shared>(std::move(dispatch))) {
  shared_->owner = this;
  shared_->base_nice = process::ProcessNice();
  thread_ = process::StartThread([shared = shared_] { RunThread(shared); });
}

TThreadedTimer::~TThreadedTimer() {
  enabled_ = false;
  bool handing_over = false;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->owner = nullptr;
    shared_->terminated = true;
    shared_->running = false;
    handing_over = shared_->in_dispatch;
  }
  shared_->wake.notify_all();
  // While the thread waits in dispatch, it waits for the owner's thread,
  // which may well be this one: joining could hang. The thread instead ends
  // by itself when dispatch returns; the tick it carries finds no timer.
  if (handing_over) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void TThreadedTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->running = value && (interval_ms_ != 0 || allow_zero_);
    if (shared_->running) {
      shared_->next_tick = SteadyClock::now() + std::chrono::milliseconds(interval_ms_);
    }
  }
  shared_->wake.notify_all();
}

void TThreadedTimer::SetInterval(uint32_t interval_ms) {
  if (interval_ms == interval_ms_) return;
  const bool was_enabled = enabled_;
  SetEnabled(false);
  interval_ms_ = interval_ms;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->interval_ms = interval_ms;
  }
  SetEnabled(was_enabled);
}

void TThreadedTimer::SetThreadPriority(TThreadPriority priority) {
  priority_ = priority;
  pid_t thread_id = 0;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->priority = priority;
    thread_id = shared_->thread_id;
  }
  ApplyPriority(thread_id, priority, shared_->base_nice);
}

void TThreadedTimer::DoTimer() {
  if (!enabled_ || !on_timer_) return;
  // A copy, because the handler may destroy this timer and with it on_timer_.
  const NotifyEvent handler = on_timer_;
  try {
    handler(*this);
  } catch (...) {
    // A failing tick must not stop the timer; the handler reports its own errors.
  }
}

void TThreadedTimer::RunThread(std::shared_ptr<Shared> shared) {
  const std::weak_ptr<Shared> weak = shared;
  const std::function<void()> tick = [weak] {
    if (const auto alive = weak.lock()) alive->TickOnOwnerThread();
  };

  std::unique_lock lock(shared->mutex);
  shared->thread_id = gettid();
  ApplyPriority(shared->thread_id, shared->priority, shared->base_nice);
  while (!shared->terminated) {
    if (!shared->running) {
      shared->wake.wait(lock);
      continue;
    }
    const auto now = SteadyClock::now();
    if (now < shared->next_tick) {
      shared->wake.wait_until(lock, shared->next_tick);
      continue;
    }
    shared->in_dispatch = true;
    lock.unlock();
    try {
      if (shared->dispatch) {
        shared->dispatch(tick);
      } else {
        tick();
      }
    } catch (...) {
      // A dispatch that failed has lost this tick; the next one comes on time.
    }
    lock.lock();
    shared->in_dispatch = false;
    // The next wait starts now: the period is the interval plus the tick's
    // time, and time lost in a slow tick is not made up.
    shared->next_tick = SteadyClock::now() + std::chrono::milliseconds(shared->interval_ms);
  }
}

}  // namespace platform
