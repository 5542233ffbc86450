// The simulated kernel's timers.
#include "simkernel/sim_timers.h"

#include <chrono>
#include <optional>
#include <thread>

#include "simkernel/user_memory.h"

namespace vemrel {
namespace {

constexpr ErrorCode kTimerDisabled = kTimerCategory | 0x20000;
constexpr ErrorCode kTimerNotDisabled = kTimerCategory | 0x30000;
constexpr ErrorCode kTimerAlreadyRunning = kTimerCategory | 0x70000;
constexpr ErrorCode kTimerAlreadyStopped = kTimerCategory | 0x80000;

}  // namespace

class SimTimers::Arming {
 public:
  explicit Arming(Timer& timer) : timer_(timer) { timer_.arming.fetch_add(1, std::memory_order_seq_cst); }
  ~Arming() { timer_.arming.fetch_sub(1, std::memory_order_seq_cst); }
  Arming(const Arming&) = delete;
  Arming& operator=(const Arming&) = delete;

 private:
  Timer& timer_;
};

ErrorCode SimTimers::serve(DeviceHandle device, std::uint32_t number, KernelRequest& request) {
  const auto timer = static_cast<KernelHandle>(request.words[1]);
  switch (number) {
    case 322:
      return remove(timer);
    case 326:
      return enable(timer, request.words[2] != 0);
    case 327:
      return cancel(timer);
    case 328:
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
      const std::uint32_t resolution = resolution_.load(std::memory_order_relaxed);
      return copyToUser(request.words[1], &resolution, sizeof resolution) ? 0 : badParam(1);
    }
    default:
      return kFunctionNotAvailable;
  }
}

SimTimerEngine& SimTimers::engine() {
  const std::lock_guard lock(mutex_);
  return engineLocked();
}

SimTimerEngine& SimTimers::engineLocked() {
  if (engine_ == nullptr) {
    engine_ = std::make_unique<SimTimerEngine>(SimTimerEngine::Time::kReal);
    engine_->hold(held_);
    engine_in_use_.store(engine_.get(), std::memory_order_release);
  }
  return *engine_;
}

void SimTimers::holdDispatch(bool on) {
  const std::lock_guard lock(mutex_);
  held_ = on;
  if (engine_ != nullptr) engine_->hold(on);
}

bool SimTimers::spendVirtualTime(std::uint32_t delay) {
  SimTimerEngine* const engine = engine_in_use_.load(std::memory_order_acquire);
  return engine != nullptr && engine->spend(delay);
}

bool SimTimers::useVirtualTime(bool on) {
  const std::lock_guard lock(mutex_);
  if (count_ != 0) return false;
  auto engine = std::make_unique<SimTimerEngine>(on ? SimTimerEngine::Time::kVirtual : SimTimerEngine::Time::kReal);
  engine->hold(held_);
  engine_in_use_.store(engine.get(), std::memory_order_release);
  engine_ = std::move(engine);
  virtual_time_.store(on, std::memory_order_release);
  return true;
}

void SimTimers::arm(const Timer& timer, std::uint32_t delay) {
  engineOfTimers().start(timer.id, delay, (timer.flags & kTimerOneShot) != 0 ? 0 : delay);
}

ErrorCode SimTimers::create(DeviceHandle device, KernelRequest& request) {
  const std::uintptr_t handle_address = request.words[1];
  const auto delay = static_cast<std::uint32_t>(request.words[2]);
  const auto object = static_cast<KernelHandle>(request.words[3]);
  if (delay == 0) return badParam(2);
  const bool callback = callbacks_.exists(object);
  // A timer of nothing would fire into the void, or into whatever gets the
  // handle next.
  if (!callback && !events_.exists(object)) return badParam(3);
  const std::lock_guard lock(mutex_);
  SimTimerEngine& engine = engineLocked();
  const KernelHandle handle = timers_.insert([&](Timer& timer, KernelHandle own) {
    timer.id = engine.add([this, own] { fire(own); });
    timer.device = device;
    timer.object = object;
    timer.callback = callback;
    timer.flags = static_cast<std::uint32_t>(request.words[4]);
    timer.disabled.store(false, std::memory_order_relaxed);
    timer.requested.store(0, std::memory_order_relaxed);
    timer.performed.store(0, std::memory_order_relaxed);
    timer.delay.store(delay, std::memory_order_relaxed);
  });
  if (handle == 0) return kOutOfMemory;
  ++count_;
  Timers::Pin timer = timers_.find(handle);
  if (timer->id == 0 || !copyToUser(handle_address, &handle, sizeof handle)) {
    const bool full = timer->id == 0;
    removeLocked(timer);
    return full ? kOutOfMemory : badParam(1);
  }
  arm(*timer, delay);
  return 0;
}

void SimTimers::removeLocked(Timers::Pin& timer) {
  if (timer->id != 0) engineOfTimers().remove(timer->id);
  timers_.remove(timer);
  --count_;
}

ErrorCode SimTimers::remove(KernelHandle handle) {
  const std::lock_guard lock(mutex_);
  Timers::Pin timer = timers_.find(handle);
  if (!timer) return kInvalidHandle;
  removeLocked(timer);
  return 0;
}

void SimTimers::deviceClosed(DeviceHandle device) {
  const std::lock_guard lock(mutex_);
  for (std::size_t index = 0, used = timers_.used(); index < used; ++index) {
    Timers::Pin timer = timers_.find(timers_.handleAt(index));
    if (timer && timer->device == device) removeLocked(timer);
  }
}

// The real-time path (a kernel-mode routine's BV_startTimer): the timer's
// record is found and armed by compare-and-swap, the armed check and the
// arming in one.
ErrorCode SimTimers::start(KernelHandle handle, std::uint32_t, std::uint32_t delay) {
  const Timers::Pin timer = timers_.find(handle);
  if (!timer) return kInvalidHandle;
  const Arming arming(*timer);
  if (timer->disabled.load(std::memory_order_seq_cst)) return kTimerDisabled;
  SimTimerEngine& engine = engineOfTimers();
  if (engine.armed(timer->id)) return kTimerAlreadyRunning;
  if (delay != 0) timer->delay.store(delay, std::memory_order_release);
  const std::uint32_t armed_delay = timer->delay.load(std::memory_order_acquire);
  const std::uint32_t period = (timer->flags & kTimerOneShot) != 0 ? 0 : armed_delay;
  return engine.startStopped(timer->id, armed_delay, period) == SimTimerEngine::Arming::kAlreadyArmed
             ? kTimerAlreadyRunning
             : 0;
}

// The real-time path (BV_stopTimer in a kernel-mode routine).
ErrorCode SimTimers::stop(KernelHandle handle) {
  const Timers::Pin timer = timers_.find(handle);
  if (!timer) return kInvalidHandle;
  return engineOfTimers().stop(timer->id) ? 0 : kTimerAlreadyStopped;
}

ErrorCode SimTimers::cancel(KernelHandle handle) {
  const Timers::Pin timer = timers_.find(handle);
  if (!timer) return kInvalidHandle;
  engineOfTimers().stop(timer->id);
  return 0;
}

ErrorCode SimTimers::enable(KernelHandle handle, bool on) {
  const Timers::Pin timer = timers_.find(handle);
  if (!timer) return kInvalidHandle;
  std::optional<Arming> arming;
  if (on) arming.emplace(*timer);
  bool disabled = on;  // what the switch finds: disabled to enable, enabled to disable
  if (!timer->disabled.compare_exchange_strong(disabled, !on, std::memory_order_seq_cst)) {
    return on ? kTimerNotDisabled : kTimerDisabled;
  }
  if (on) {
    arm(*timer, timer->delay.load(std::memory_order_acquire));
    return 0;
  }
  // A start that found the timer enabled arms it in a moment; the stop
  // comes after it. Never the timer thread here (a user request): it waits
  // only for a few atomic operations of another thread.
  while (timer->arming.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
  engineOfTimers().stop(timer->id);
  return 0;
}

ErrorCode SimTimers::setResolution(std::uint32_t resolution, std::uint32_t) {
  if (resolution != 0) resolution_.store(resolution, std::memory_order_relaxed);
  return 0;
}

ErrorCode SimTimers::state(const KernelRequest& request) {
  const Timers::Pin timer = timers_.find(static_cast<KernelHandle>(request.words[1]));
  if (!timer) return kInvalidHandle;
  const SimCallState state{timer->requested.load(std::memory_order_acquire),
                           timer->performed.load(std::memory_order_acquire),
                           engineOfTimers().armed(timer->id) ? 1u : 0u, 0};
  return copyToUser(request.words[2], &state, sizeof state) ? 0 : badParam(2);
}

// The real-time path: on the engine's thread, the timer pinned (the routine
// may start, stop and remove timers). The routine gets a copy of the
// context as it is now.
void SimTimers::fire(KernelHandle handle) {
  const Timers::Pin timer = timers_.find(handle);
  if (!timer) return;
  timer->requested.fetch_add(1, std::memory_order_acq_rel);
  const SimTimerContext context{kTimerContextType, handle, timer->delay.load(std::memory_order_acquire)};
  const ErrorCode status =
      timer->callback ? callbacks_.signal(timer->object, &context, sizeof context) : events_.setEvent(timer->object);
  if (status == 0) timer->performed.fetch_add(1, std::memory_order_acq_rel);
  // Virtual time stands still while a user-mode routine the timer started
  // runs on its thread, so that what it does falls at the same virtual time
  // in every run (a kernel-mode routine has already run in signal()).
  // Generous for a busy machine; a routine that waits for virtual time to
  // move on ends the wait at the limit.
  if (timer->callback && status == 0 && virtual_time_.load(std::memory_order_acquire)) {
    callbacks_.waitUntilIdle(timer->object, std::chrono::seconds(30));
  }
}

}  // namespace vemrel
