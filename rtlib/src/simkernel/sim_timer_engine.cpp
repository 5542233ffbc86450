// The simulated kernel's timer engine, in real and in virtual time.
#include "simkernel/sim_timer_engine.h"

#include <algorithm>
#include <bit>
#include <chrono>

#include "platform/clock.h"
#include "platform/named_objects.h"
#include "simkernel/real_time_path.h"

namespace vemrel {
namespace {

using Units = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;

// The expiry word (sim_timer_engine.h).
constexpr std::uint64_t kArmed = 1;
constexpr int kPeriodShift = 1;
constexpr std::uint64_t kPeriodMask = 0x7;
constexpr int kGenerationShift = 4;
constexpr std::uint64_t kGenerationMask = 0xFFF;
constexpr int kAtShift = 16;
constexpr std::uint64_t kAtMask = (std::uint64_t{1} << 48) - 1;

std::uint64_t atOf(std::uint64_t word) { return word >> kAtShift; }
bool isArmed(std::uint64_t word) { return (word & kArmed) != 0; }
std::uint32_t periodSlotOf(std::uint64_t word) { return static_cast<std::uint32_t>((word >> kPeriodShift) & kPeriodMask); }
// The word after this one: a new generation with the expiry, period slot
// and state given.
std::uint64_t nextWord(std::uint64_t word, std::uint64_t at, bool armed, std::uint32_t period_slot) {
  const std::uint64_t generation = ((word >> kGenerationShift) + 1) & kGenerationMask;
  return (at & kAtMask) << kAtShift | generation << kGenerationShift | std::uint64_t{period_slot} << kPeriodShift |
         (armed ? kArmed : 0);
}
// As above, the period slot kept.
std::uint64_t nextWord(std::uint64_t word, std::uint64_t at, bool armed) {
  return nextWord(word, at, armed, periodSlotOf(word));
}
// Wrap-safe: how far the 48-bit time at lies ahead of the 48-bit time now.
std::int64_t aheadOf(std::uint64_t at, std::uint64_t now) {
  return static_cast<std::int64_t>((at - now) << kAtShift) >> kAtShift;
}

}  // namespace

SimTimerEngine::SimTimerEngine(Time time) : time_(time) {
  if (time_ != Time::kReal) return;
  thread_ = platform::SystemThread::Create(
      [this] {
        run();
        return 0u;
      },
      false, platform::kThreadPriorityTimeCritical);
}

SimTimerEngine::~SimTimerEngine() {
  stopping_.store(true, std::memory_order_release);
  changes_.Notify();
  if (thread_ != nullptr) thread_->Wait(platform::kInfiniteWait);
}

SimTimerEngine::TimerId SimTimerEngine::add(Action action) {
  const std::lock_guard lock(adding_);
  return timers_.insert([&](Timer& timer, TimerId) {
    timer.action = std::move(action);
    const std::uint64_t word = timer.expiry.load(std::memory_order_relaxed);
    timer.expiry.store(nextWord(word, 0, false), std::memory_order_relaxed);
    timer.periods[periodSlotOf(word)].store(0, std::memory_order_relaxed);
    timer.free_periods.store(((1u << kPeriods) - 1) & ~(1u << periodSlotOf(word)), std::memory_order_relaxed);
    timer.overruns.store(0, std::memory_order_relaxed);
  });
}

bool SimTimerEngine::remove(TimerId id) {
  Timers::Pin timer = timers_.find(id);
  if (!timer) return false;
  std::uint64_t word = timer->expiry.load(std::memory_order_acquire);
  while (!timer->expiry.compare_exchange_weak(word, nextWord(word, atOf(word), false), std::memory_order_acq_rel)) {
  }
  timers_.remove(timer);
  return true;
}

bool SimTimerEngine::start(TimerId id, std::uint64_t delay, std::uint64_t period) {
  if (delay == 0) return false;
  Timers::Pin timer = timers_.find(id);
  if (!timer) return false;
  const std::uint64_t at = now48() + delay;
  const std::uint32_t slot = takePeriod(*timer, period);
  std::uint64_t word = timer->expiry.load(std::memory_order_acquire);
  while (!timer->expiry.compare_exchange_weak(word, nextWord(word, at, true, slot), std::memory_order_acq_rel)) {
  }
  givePeriod(*timer, periodSlotOf(word));
  changes_.Notify();
  return true;
}

SimTimerEngine::Arming SimTimerEngine::startStopped(TimerId id, std::uint64_t delay, std::uint64_t period) {
  if (delay == 0) return Arming::kUnknown;
  Timers::Pin timer = timers_.find(id);
  if (!timer) return Arming::kUnknown;
  const std::uint64_t at = now48() + delay;
  std::uint64_t word = timer->expiry.load(std::memory_order_acquire);
  if (isArmed(word)) return Arming::kAlreadyArmed;
  const std::uint32_t slot = takePeriod(*timer, period);
  while (!timer->expiry.compare_exchange_weak(word, nextWord(word, at, true, slot), std::memory_order_acq_rel)) {
    if (isArmed(word)) {
      givePeriod(*timer, slot);
      return Arming::kAlreadyArmed;
    }
  }
  givePeriod(*timer, periodSlotOf(word));
  changes_.Notify();
  return Arming::kArmed;
}

// Seven starts of one timer at the same moment could find no slot free;
// this one then waits for one of them to give its slot back.
std::uint32_t SimTimerEngine::takePeriod(Timer& timer, std::uint64_t period) {
  std::uint32_t free = timer.free_periods.load(std::memory_order_acquire);
  for (;;) {
    if (free == 0) {
      free = timer.free_periods.load(std::memory_order_acquire);
      continue;
    }
    const auto slot = static_cast<std::uint32_t>(std::countr_zero(free));
    if (timer.free_periods.compare_exchange_weak(free, free & ~(1u << slot), std::memory_order_acq_rel)) {
      timer.periods[slot].store(period, std::memory_order_relaxed);
      return slot;
    }
  }
}

// A reader of the slot given back (the timer thread, about to fire the
// word that named it) reads it only to find the word changed and fire
// nothing.
void SimTimerEngine::givePeriod(Timer& timer, std::uint32_t slot) {
  timer.free_periods.fetch_or(1u << slot, std::memory_order_release);
}

bool SimTimerEngine::stop(TimerId id) {
  Timers::Pin timer = timers_.find(id);
  if (!timer) return false;
  std::uint64_t word = timer->expiry.load(std::memory_order_acquire);
  do {
    if (!isArmed(word)) return false;
  } while (!timer->expiry.compare_exchange_weak(word, nextWord(word, atOf(word), false), std::memory_order_acq_rel));
  return true;
}

bool SimTimerEngine::armed(TimerId id) {
  const Timers::Pin timer = timers_.find(id);
  return timer && isArmed(timer->expiry.load(std::memory_order_acquire));
}

std::uint64_t SimTimerEngine::overruns(TimerId id) {
  const Timers::Pin timer = timers_.find(id);
  return timer ? timer->overruns.load(std::memory_order_relaxed) : 0;
}

std::uint64_t SimTimerEngine::now() const {
  if (time_ == Time::kVirtual) return virtual_now_.load(std::memory_order_acquire);
  return static_cast<std::uint64_t>(platform::GetClock().PerformanceCounter());
}

std::uint64_t SimTimerEngine::now48() const { return now() & kAtMask; }

void SimTimerEngine::hold(bool on) {
  held_.store(on, std::memory_order_release);
  changes_.Notify();
}

void SimTimerEngine::setSpin(std::uint64_t units) { spin_.store(units, std::memory_order_relaxed); }

bool SimTimerEngine::spend(std::uint64_t units) {
  if (time_ != Time::kVirtual) return false;
  virtual_now_.fetch_add(units, std::memory_order_acq_rel);
  return true;
}

// The real-time path: atomic loads only, a few per timer that ever existed
// at once (the used slots lie at the front of the table).
std::optional<SimTimerEngine::Due> SimTimerEngine::earliest() {
  std::optional<Due> best;
  std::optional<std::uint64_t> now;
  for (std::size_t index = 0, used = timers_.used(); index < used; ++index) {
    const TimerId id = timers_.handleAt(index);
    if (id == 0) continue;
    const std::uint64_t word = timers_.recordAt(index).expiry.load(std::memory_order_acquire);
    if (!isArmed(word)) continue;
    if (!now) now = this->now();
    const std::int64_t ahead = aheadOf(atOf(word), *now & kAtMask);
    if (!best || ahead < best->ahead) best = Due{id, word, *now, ahead};
  }
  return best;
}

// The real-time path: one compare-and-swap, then the action.
void SimTimerEngine::fire(const Due& due, std::uint64_t now) {
  Timers::Pin timer = timers_.find(due.id);
  if (!timer) return;
  const std::uint64_t at = atOf(due.word);
  const std::uint64_t period = timer->periods[periodSlotOf(due.word)].load(std::memory_order_acquire);
  std::uint64_t next = nextWord(due.word, at, false);
  if (period != 0) {
    // The next expiry keeps the phase of the first: late runs skip whole
    // periods instead of firing in a burst.
    const auto behind = static_cast<std::uint64_t>(std::max<std::int64_t>(0, -aheadOf(at, now & kAtMask)));
    const std::uint64_t missed = behind / period;
    if (missed != 0) timer->overruns.fetch_add(missed, std::memory_order_relaxed);
    next = nextWord(due.word, at + (missed + 1) * period, true);
  }
  std::uint64_t expected = due.word;
  if (!timer->expiry.compare_exchange_strong(expected, next, std::memory_order_acq_rel)) return;  // changed meanwhile
  timer->action();
}

void SimTimerEngine::advance(std::uint64_t units) {
  const std::lock_guard lock(advancing_);
  // The advancing thread stands for the timer thread while it fires.
  const RealTimePathScope real_time;
  const std::uint64_t target = virtual_now_.load(std::memory_order_acquire) + units;
  while (!held_.load(std::memory_order_acquire)) {
    const std::optional<Due> due = earliest();
    if (!due || due->now + std::max<std::int64_t>(due->ahead, 0) > target) break;
    // An expiry passed while a routine spent time runs late, never back in time.
    if (due->ahead > 0) virtual_now_.store(due->now + static_cast<std::uint64_t>(due->ahead), std::memory_order_release);
    fire(*due, virtual_now_.load(std::memory_order_acquire));
  }
  std::uint64_t now = virtual_now_.load(std::memory_order_acquire);
  while (now < target && !virtual_now_.compare_exchange_weak(now, target, std::memory_order_acq_rel)) {
  }
}

// The timer thread. Between expiries it sleeps on the change signal until
// shortly before the next one (a start, a hold or the end wakes it sooner)
// and spins the rest on the clock.
void SimTimerEngine::run() {
  const RealTimePathScope real_time;
  for (;;) {
    // The count before the end is looked at, as before everything else it
    // waits for: an end that comes in between has moved it.
    const std::uint32_t seen = changes_.Seen();
    if (stopping_.load(std::memory_order_acquire)) return;
    if (held_.load(std::memory_order_acquire)) {
      changes_.WaitPast(seen);
      continue;
    }
    const std::optional<Due> due = earliest();
    if (!due) {
      changes_.WaitPast(seen);
      continue;
    }
    const auto spin = static_cast<std::int64_t>(spin_.load(std::memory_order_relaxed));
    if (due->ahead > spin) {
      // An absolute monotonic wait, ended early by any change.
      const std::int64_t ahead = aheadOf(atOf(due->word), now48());
      changes_.WaitPast(seen, std::chrono::steady_clock::now() + Units(ahead - spin));
      continue;
    }
    if (due->ahead > 0) {
      const std::uint64_t at = atOf(due->word);
      while (aheadOf(at, now48()) > 0) {
      }
      continue;  // the timers may have changed meanwhile
    }
    fire(*due, due->now);
  }
}

}  // namespace vemrel
