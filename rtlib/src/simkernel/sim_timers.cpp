// The simulated kernel's timers.
#include "simkernel/sim_timers.h"

#include <chrono>
#include <utility>
#include <vector>

#include "simkernel/user_memory.h"

namespace vemrel {
namespace {

// Start, stop and enable answer with these when the timer is already in the state asked for or is
// held by a disable; cancel never does.
constexpr ErrorCode kTimerDisabled = kTimerCategory | 0x20000;
constexpr ErrorCode kTimerNotDisabled = kTimerCategory | 0x30000;
constexpr ErrorCode kTimerAlreadyRunning = kTimerCategory | 0x70000;
constexpr ErrorCode kTimerAlreadyStopped = kTimerCategory | 0x80000;

}  // namespace

ErrorCode SimTimers::serve(DeviceHandle device, std::uint32_t number, KernelRequest& request) {
  // Word 1 is a timer handle only for some requests: 331 passes the resolution there, 332 and 333
  // the address to write the answer to, and those cases leave this value alone.
  const auto timer = static_cast<KernelHandle>(request.words[1]);
  switch (number) {
    case 322:
      return remove(timer);
    case 326:
      return enable(timer, request.words[2] != 0);
    case 327:
      return cancel(timer);
    case 328:
      // The request carries the delay in word 2 and the flags in word 3, the reverse of start()'s
      // parameter order.
      return start(timer, static_cast<std::uint32_t>(request.words[3]), static_cast<std::uint32_t>(request.words[2]));
    case 329:
      return stop(timer);
    case 330:
      return state(request);
    case 331:
      return setResolution(static_cast<std::uint32_t>(request.words[1]), static_cast<std::uint32_t>(request.words[2]));
    case 332:
      return create(device, request);
    case 333: {
      const std::lock_guard lock(mutex_);
      return copyToUser(request.words[1], &resolution_, sizeof resolution_) ? 0 : badParam(1);
    }
    default:
      return kFunctionNotAvailable;
  }
}

thread_local SimTimers::Timer* SimTimers::t_firing = nullptr;

SimTimerEngine& SimTimers::engine() {
  const std::lock_guard lock(mutex_);
  return engineLocked(true);
}

SimTimerEngine& SimTimers::engineLocked(bool kernel_mode_routine) {
  // Virtual time has a single engine, so that all expiries lie on one time line; only real time
  // splits them by kind of routine.
  const bool wake = !kernel_mode_routine && !virtual_time_;
  std::unique_ptr<SimTimerEngine>& engine = wake ? wake_engine_ : engine_;
  if (engine == nullptr) {
    engine = std::make_unique<SimTimerEngine>(SimTimerEngine::Time::kReal);
    // An engine made during quiet mode has to start held, because holdDispatch() reached only the
    // engines that existed then.
    engine->hold(held_);
  }
  return *engine;
}

void SimTimers::holdDispatch(bool on) {
  const std::lock_guard lock(mutex_);
  held_ = on;
  for (const auto& engine : {engine_.get(), wake_engine_.get()}) {
    if (engine != nullptr) engine->hold(on);
  }
}

// Every kernel-mode busy wait asks: in real time the answer takes no lock.
bool SimTimers::spendVirtualTime(std::uint32_t delay) {
  if (!virtual_time_) return false;
  const std::lock_guard lock(mutex_);
  return engine_ != nullptr && engine_->spend(delay);
}

bool SimTimers::useVirtualTime(bool on) {
  const std::lock_guard lock(mutex_);
  // Each timer keeps a plain pointer to its engine, so the engines may be replaced only while the
  // table is empty.
  if (!timers_.empty()) return false;
  wake_engine_.reset();
  engine_ = std::make_unique<SimTimerEngine>(on ? SimTimerEngine::Time::kVirtual : SimTimerEngine::Time::kReal);
  engine_->hold(held_);
  virtual_time_ = on;
  return true;
}

void SimTimers::endThreadsWhenUnused() {
  std::unique_ptr<SimTimerEngine> ended;
  std::unique_ptr<SimTimerEngine> ended_wake;
  {
    const std::lock_guard lock(mutex_);
    // The virtual engine stays even when unused, since its current time would be lost with it.
    if (!timers_.empty() || virtual_time_) return;
    // The engines move into locals declared outside this block, so they are destroyed after the
    // lock is released. The emptied members make engineLocked() build new engines for the next
    // timer.
    ended = std::move(engine_);
    ended_wake = std::move(wake_engine_);
  }
  // Each waits for its thread's end, outside the lock.
}

bool SimTimers::arm(const Timer& timer) {
  // The delay is read once, so that first expiry and period agree. A delay of 1000 gives start(id,
  // 1000, 1000), or start(id, 1000, 0) with the one-shot flag, where period 0 means no repeat.
  const std::uint32_t delay = timer.delay;
  return timer.engine->start(timer.id, delay, (timer.flags & kTimerOneShot) != 0 ? 0 : delay);
}

template <class Operation>
ErrorCode SimTimers::onTimer(KernelHandle handle, Operation operation) {
  std::shared_ptr<Timer> found;
  // A routine acting on the timer that runs it takes this pointer and skips the table and its
  // lock. Any other handle is looked up, and found then keeps the timer alive if it is removed
  // meanwhile.
  Timer* timer = t_firing;
  if (timer == nullptr || timer->handle != handle) {
    const std::lock_guard lock(mutex_);
    const auto entry = timers_.find(handle);
    if (entry == timers_.end()) return kInvalidHandle;
    found = entry->second;
    timer = found.get();
  }
  const std::lock_guard own(timer->mutex);
  // Checked again under the timer's lock, because a removal may have come between the look-up and
  // this point.
  if (timer->removed) return kInvalidHandle;
  return operation(*timer);
}

ErrorCode SimTimers::create(DeviceHandle device, KernelRequest& request) {
  const std::uintptr_t handle_address = request.words[1];
  const auto delay = static_cast<std::uint32_t>(request.words[2]);
  const auto object = static_cast<KernelHandle>(request.words[3]);
  if (delay == 0) return badParam(2);
  SimCallbacks::Target callback = callbacks_.find(object);
  // A timer of nothing would fire into the void, or into whatever gets the
  // handle next.
  if (callback == nullptr && !events_.exists(object)) return badParam(3);
  const std::lock_guard lock(mutex_);
  const KernelHandle handle = next_handle_;
  // The handle goes out before anything is built, so a bad address leaves no timer behind and uses
  // up no handle. The first timer gets 0x90801000, the next 0x90801010.
  if (!copyToUser(handle_address, &handle, sizeof handle)) return badParam(1);
  next_handle_ += 0x10;
  auto timer = std::make_shared<Timer>();
  timer->handle = handle;
  timer->device = device;
  timer->object = object;
  timer->flags = static_cast<std::uint32_t>(request.words[4]);
  timer->delay = delay;
  // The engine must be chosen before the next line moves the callback away.
  timer->engine = &engineLocked(SimCallbacks::runsInKernelMode(callback));
  timer->callback = std::move(callback);
  // The action holds a shared pointer, so the timer outlives its table entry for as long as the
  // action exists.
  timer->id = timer->engine->add([this, timer] { fire(*timer); });
  timers_[handle] = timer;
  // The table's lock is taken before a timer's own, never the other way round; an operation run by
  // onTimer() must not take the table's lock.
  const std::lock_guard own(timer->mutex);
  arm(*timer);
  return 0;
}

void SimTimers::removeLocked(Timer& timer) {
  // Set first, so that an action the engine has already picked but not yet begun returns at once
  // in fire().
  timer.removed = true;
  timer.engine->remove(timer.id);
}

ErrorCode SimTimers::remove(KernelHandle handle) {
  std::shared_ptr<Timer> timer;
  {
    const std::lock_guard lock(mutex_);
    const auto found = timers_.find(handle);
    if (found == timers_.end()) return kInvalidHandle;
    timer = std::move(found->second);
    // Erasing under the table's lock lets just one of two concurrent removals succeed; the other
    // gets kInvalidHandle.
    timers_.erase(found);
  }
  const std::lock_guard own(timer->mutex);
  removeLocked(*timer);
  return 0;
}

void SimTimers::deviceClosed(DeviceHandle device) {
  std::vector<std::shared_ptr<Timer>> closed;
  {
    const std::lock_guard lock(mutex_);
    for (auto timer = timers_.begin(); timer != timers_.end();) {
      if (timer->second->device == device) {
        // Only collected here; the timers' own locks and the engine calls come after the table's
        // lock is released.
        closed.push_back(std::move(timer->second));
        timer = timers_.erase(timer);
      } else {
        ++timer;
      }
    }
  }
  for (const std::shared_ptr<Timer>& timer : closed) {
    const std::lock_guard own(timer->mutex);
    removeLocked(*timer);
  }
}

ErrorCode SimTimers::start(KernelHandle handle, std::uint32_t, std::uint32_t delay) {
  return onTimer(handle, [&](Timer& timer) -> ErrorCode {
    if (timer.disabled) return kTimerDisabled;
    if (timer.engine->armed(timer.id)) return kTimerAlreadyRunning;
    // A delay given here replaces the timer's own for good: created with 1000 and started with
    // 5000, a later start with 0 uses 5000 again.
    if (delay != 0) timer.delay = delay;
    arm(timer);
    return 0;
  });
}

ErrorCode SimTimers::stop(KernelHandle handle) {
  return onTimer(handle, [](Timer& timer) { return timer.engine->stop(timer.id) ? 0 : kTimerAlreadyStopped; });
}

ErrorCode SimTimers::cancel(KernelHandle handle) {
  return onTimer(handle, [](Timer& timer) {
    // The result is dropped on purpose of the request: cancelling an idle timer succeeds, where
    // stop() reports kTimerAlreadyStopped.
    timer.engine->stop(timer.id);
    return ErrorCode{0};
  });
}

ErrorCode SimTimers::enable(KernelHandle handle, bool on) {
  return onTimer(handle, [on](Timer& timer) -> ErrorCode {
    // True when nothing would change: enabling a timer with disabled false gives
    // kTimerNotDisabled, disabling one with disabled true gives kTimerDisabled.
    if (on == !timer.disabled) return on ? kTimerNotDisabled : kTimerDisabled;
    timer.disabled = !on;
    if (on) {
      // Enabling always arms with a full delay, even if the timer was stopped before it was
      // disabled.
      arm(timer);
    } else {
      timer.engine->stop(timer.id);
    }
    return 0;
  });
}

ErrorCode SimTimers::setResolution(std::uint32_t resolution, std::uint32_t) {
  const std::lock_guard lock(mutex_);
  // Zero keeps the current value. The resolution is only stored and reported by request 333; arm()
  // does not use it.
  if (resolution != 0) resolution_ = resolution;
  return 0;
}

// The record is copied out after the timer's lock is let go.
ErrorCode SimTimers::state(const KernelRequest& request) {
  SimCallState state{};
  const ErrorCode status = onTimer(static_cast<KernelHandle>(request.words[1]), [&state](Timer& timer) {
    // Read before requested, while fire() raises requested first: a firing between the two reads
    // can then never show more calls performed than requested.
    const std::uint32_t performed = timer.performed;
    state = {timer.requested, performed, timer.engine->armed(timer.id) ? 1u : 0u, 0};
    return ErrorCode{0};
  });
  if (status != 0) return status;
  return copyToUser(request.words[2], &state, sizeof state) ? 0 : badParam(2);
}

// On the engine's thread, without any lock of the timers: the routine may
// start and stop timers, its own included. The routine gets a copy of the
// context as it is now.
void SimTimers::fire(Timer& timer) {
  if (timer.removed) return;
  struct Firing {
    Timer* outer;
    // Remembers the timer that was firing on this thread before, and the destructor restores it
    // even if the routine throws, so that onTimer() never takes its short cut to a timer that is
    // no longer firing.
    explicit Firing(Timer& timer) : outer(std::exchange(t_firing, &timer)) {}
    ~Firing() { t_firing = outer; }
    Firing(const Firing&) = delete;
    Firing& operator=(const Firing&) = delete;
  } const firing(timer);
  // Counted before the trigger, so a refused or throwing one shows up as requested without being
  // performed.
  ++timer.requested;
  const SimTimerContext context{kTimerContextType, timer.handle, timer.delay};
  const ErrorCode status = timer.callback != nullptr ? callbacks_.signal(timer.callback, &context, sizeof context)
                                                     : events_.setEvent(timer.object);
  if (status == 0) ++timer.performed;
  // Virtual time stands still while a user-mode routine the timer started
  // runs on its thread, so that what it does falls at the same virtual time
  // in every run (a kernel-mode routine has already run in signal()).
  // Generous for a busy machine; a routine that waits for virtual time to
  // move on ends the wait at the limit.
  if (timer.callback != nullptr && virtual_time_ && status == 0) {
    callbacks_.waitUntilIdle(timer.object, std::chrono::seconds(30));
  }
}

}  // namespace vemrel
