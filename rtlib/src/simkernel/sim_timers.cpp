// The simulated kernel's timers.
#include "simkernel/sim_timers.h"

#include <chrono>

#include "simkernel/user_memory.h"

namespace vemrel {
namespace {

constexpr ErrorCode kTimerDisabled = kTimerCategory | 0x20000;
constexpr ErrorCode kTimerNotDisabled = kTimerCategory | 0x30000;
constexpr ErrorCode kTimerAlreadyRunning = kTimerCategory | 0x70000;
constexpr ErrorCode kTimerAlreadyStopped = kTimerCategory | 0x80000;

}  // namespace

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
      const std::lock_guard lock(mutex_);
      return copyToUser(request.words[1], &resolution_, sizeof resolution_) ? 0 : badParam(1);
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
  }
  return *engine_;
}

void SimTimers::holdDispatch(bool on) {
  const std::lock_guard lock(mutex_);
  held_ = on;
  if (engine_ != nullptr) engine_->hold(on);
}

bool SimTimers::spendVirtualTime(std::uint32_t delay) {
  const std::lock_guard lock(mutex_);
  return engine_ != nullptr && engine_->spend(delay);
}

bool SimTimers::useVirtualTime(bool on) {
  const std::lock_guard lock(mutex_);
  if (!timers_.empty()) return false;
  engine_ = std::make_unique<SimTimerEngine>(on ? SimTimerEngine::Time::kVirtual : SimTimerEngine::Time::kReal);
  engine_->hold(held_);
  virtual_time_ = on;
  return true;
}

bool SimTimers::arm(const Timer& timer) {
  const std::uint32_t delay = timer.context.delay;
  return engineLocked().start(timer.id, delay, (timer.flags & kTimerOneShot) != 0 ? 0 : delay);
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
  const KernelHandle handle = next_handle_;
  if (!copyToUser(handle_address, &handle, sizeof handle)) return badParam(1);
  next_handle_ += 0x10;
  Timer& timer = timers_[handle];
  timer.device = device;
  timer.object = object;
  timer.callback = callback;
  timer.flags = static_cast<std::uint32_t>(request.words[4]);
  timer.context = {kTimerContextType, handle, delay};
  timer.id = engineLocked().add([this, handle] { fire(handle); });
  arm(timer);
  return 0;
}

ErrorCode SimTimers::remove(KernelHandle handle) {
  const std::lock_guard lock(mutex_);
  const auto found = timers_.find(handle);
  if (found == timers_.end()) return kInvalidHandle;
  engineLocked().remove(found->second.id);
  timers_.erase(found);
  return 0;
}

void SimTimers::deviceClosed(DeviceHandle device) {
  const std::lock_guard lock(mutex_);
  for (auto timer = timers_.begin(); timer != timers_.end();) {
    if (timer->second.device == device) {
      engineLocked().remove(timer->second.id);
      timer = timers_.erase(timer);
    } else {
      ++timer;
    }
  }
}

ErrorCode SimTimers::start(KernelHandle handle, std::uint32_t, std::uint32_t delay) {
  const std::lock_guard lock(mutex_);
  const auto found = timers_.find(handle);
  if (found == timers_.end()) return kInvalidHandle;
  Timer& timer = found->second;
  if (timer.disabled) return kTimerDisabled;
  if (engineLocked().armed(timer.id)) return kTimerAlreadyRunning;
  if (delay != 0) timer.context.delay = delay;
  arm(timer);
  return 0;
}

ErrorCode SimTimers::stop(KernelHandle handle) {
  const std::lock_guard lock(mutex_);
  const auto found = timers_.find(handle);
  if (found == timers_.end()) return kInvalidHandle;
  return engineLocked().stop(found->second.id) ? 0 : kTimerAlreadyStopped;
}

ErrorCode SimTimers::cancel(KernelHandle handle) {
  const std::lock_guard lock(mutex_);
  const auto found = timers_.find(handle);
  if (found == timers_.end()) return kInvalidHandle;
  engineLocked().stop(found->second.id);
  return 0;
}

ErrorCode SimTimers::enable(KernelHandle handle, bool on) {
  const std::lock_guard lock(mutex_);
  const auto found = timers_.find(handle);
  if (found == timers_.end()) return kInvalidHandle;
  Timer& timer = found->second;
  if (on == !timer.disabled) return on ? kTimerNotDisabled : kTimerDisabled;
  timer.disabled = !on;
  if (on) {
    arm(timer);
  } else {
    engineLocked().stop(timer.id);
  }
  return 0;
}

ErrorCode SimTimers::setResolution(std::uint32_t resolution, std::uint32_t) {
  const std::lock_guard lock(mutex_);
  if (resolution != 0) resolution_ = resolution;
  return 0;
}

ErrorCode SimTimers::state(const KernelRequest& request) {
  const std::lock_guard lock(mutex_);
  const auto found = timers_.find(static_cast<KernelHandle>(request.words[1]));
  if (found == timers_.end()) return kInvalidHandle;
  const Timer& timer = found->second;
  const SimCallState state{timer.requested, timer.performed, engineLocked().armed(timer.id) ? 1u : 0u, 0};
  return copyToUser(request.words[2], &state, sizeof state) ? 0 : badParam(2);
}

// On the engine's thread, without the timers' lock: the routine may start
// and stop timers. The routine gets a copy of the context as it is now.
void SimTimers::fire(KernelHandle handle) {
  KernelHandle object = 0;
  bool callback = false;
  bool wait_for_call = false;
  SimTimerContext context{};
  {
    const std::lock_guard lock(mutex_);
    const auto found = timers_.find(handle);
    if (found == timers_.end()) return;
    ++found->second.requested;
    object = found->second.object;
    callback = found->second.callback;
    context = found->second.context;
    wait_for_call = callback && virtual_time_;
  }
  const ErrorCode status = callback ? callbacks_.signal(object, &context, sizeof context) : events_.setEvent(object);
  {
    const std::lock_guard lock(mutex_);
    if (const auto found = timers_.find(handle); found != timers_.end() && status == 0) ++found->second.performed;
  }
  // Virtual time stands still while a user-mode routine the timer started
  // runs on its thread, so that what it does falls at the same virtual time
  // in every run (a kernel-mode routine has already run in signal()).
  // Generous for a busy machine; a routine that waits for virtual time to
  // move on ends the wait at the limit.
  if (wait_for_call && status == 0) callbacks_.waitUntilIdle(object, std::chrono::seconds(30));
}

}  // namespace vemrel
