// The simulated kernel's callbacks.
#include "simkernel/sim_callbacks.h"

#include <cstring>
#include <utility>

#include "base/kernel_mode.h"
#include "platform/port_write_gate.h"
#include "simkernel/user_memory.h"
#include "vemrel/vemrel.h"

namespace vemrel {
namespace {

constexpr std::uint32_t kKernelModeFlag = 0x4;
constexpr std::uint32_t kArgumentOnlyFlag = 0x8000;

// The callback whose kernel-mode routine runs on this thread; 0 none.
thread_local KernelHandle t_running_routine = 0;
thread_local bool t_user_port_write_failed = false;

}  // namespace

ErrorCode SimCallbacks::serve(DeviceHandle device, std::uint32_t number, KernelRequest& request) {
  switch (number) {
    case 416:
      return create(device, request);
    case 417:
      return remove(static_cast<KernelHandle>(request.words[1]));
    case 418:
      return waitForCall(request);
    case 419:
    case 421:
      return trigger(number, request);
    case 420:
      return callState(request);
    default:
      return kFunctionNotAvailable;
  }
}

// A user-mode routine under way keeps its callback until it has left:
// nothing triggers it any more, but its call state still shows the call, so
// that no caller acts on the removal (frees what the routine uses) while
// the routine runs. Its thread's next wait ends the callback.
ErrorCode SimCallbacks::remove(KernelHandle handle) {
  {
    const std::lock_guard lock(mutex_);
    const auto found = callbacks_.find(handle);
    if (found == callbacks_.end() || found->second.removed) return kInvalidHandle;
    if (found->second.running) {
      found->second.removed = true;
      found->second.pending = false;
    } else {
      callbacks_.erase(found);
    }
  }
  changed_.notify_all();
  return 0;
}

void SimCallbacks::deviceClosed(DeviceHandle device) {
  {
    const std::lock_guard lock(mutex_);
    std::erase_if(callbacks_, [device](const auto& entry) { return entry.second.device == device; });
  }
  changed_.notify_all();
}

ErrorCode SimCallbacks::signal(KernelHandle handle, const void* record, std::size_t size) {
  if (size > kMaxRecord) return badParam(2);
  KernelRequest request;
  request.words[1] = handle;
  request.words[2] = reinterpret_cast<std::uintptr_t>(record);
  request.words[3] = 0;
  {
    const std::lock_guard lock(mutex_);
    const auto found = callbacks_.find(handle);
    if (found == callbacks_.end() || found->second.removed) return kInvalidHandle;
    if ((found->second.flags & kKernelModeFlag) == 0) {
      CallBack& callback = found->second;
      ++callback.requested;
      callback.pending = true;
      std::memcpy(callback.record.data(), record, size);
      callback.record_size = size;
      changed_.notify_all();
      return 0;
    }
  }
  return trigger(421, request);
}

void SimCallbacks::waitUntilIdle(KernelHandle handle, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, limit, [&] {
    const auto found = callbacks_.find(handle);
    return found == callbacks_.end() || (!found->second.pending && !found->second.running);
  });
}

bool SimCallbacks::exists(KernelHandle handle) {
  const std::lock_guard lock(mutex_);
  const auto found = callbacks_.find(handle);
  return found != callbacks_.end() && !found->second.removed;
}

ErrorCode SimCallbacks::create(DeviceHandle device, KernelRequest& request) {
  if (request.words[1] == 0) return badParam(1);
  const std::lock_guard lock(mutex_);
  CallBack& callback = callbacks_[next_handle_];
  callback.routine = request.words[1];
  callback.argument = request.words[2];
  callback.flags = static_cast<std::uint32_t>(request.words[3]);
  callback.device = device;
  request.words[1] = next_handle_++;
  return 0;
}

// The thread's wait: the result of its previous call comes through word 3.
ErrorCode SimCallbacks::waitForCall(KernelRequest& request) {
  const auto handle = static_cast<KernelHandle>(request.words[1]);
  std::unique_lock lock(mutex_);
  auto found = callbacks_.find(handle);
  if (found == callbacks_.end() || (found->second.flags & kKernelModeFlag) != 0) return kInvalidHandle;
  if (found->second.running) {
    found->second.running = false;
    ++found->second.performed;
    copyFromUser(&found->second.last_result, request.words[3], sizeof found->second.last_result);
    changed_.notify_all();
    if (found->second.removed) {
      callbacks_.erase(found);
      return kInvalidHandle;
    }
  }
  changed_.wait(lock, [&] {
    found = callbacks_.find(handle);
    return found == callbacks_.end() || found->second.pending;
  });
  if (found == callbacks_.end()) return kInvalidHandle;
  CallBack& callback = found->second;
  callback.pending = false;
  callback.running = true;
  const bool copied = callback.record_size != 0
                          ? copyToUser(request.words[2], callback.record.data(), callback.record_size)
                          : copyToUser(request.words[2], &callback.context, sizeof callback.context);
  if (!copied) return badParam(2);
  return 0;
}

ErrorCode SimCallbacks::trigger(std::uint32_t number, KernelRequest& request) {
  const auto handle = static_cast<KernelHandle>(request.words[1]);
  const auto flags = static_cast<std::uint32_t>(request.words[3]);
  CallBack kernel_callback;
  {
    const std::lock_guard lock(mutex_);
    const auto found = callbacks_.find(handle);
    if (found == callbacks_.end() || found->second.removed) return kInvalidHandle;
    CallBack& callback = found->second;
    ++callback.requested;
    if ((callback.flags & kKernelModeFlag) == 0) {
      request.words[1] = number == 419 ? 1 : 0;
      if (number == 419) {
        ++callback.performed;
        return 0;
      }
      callback.pending = true;
      callback.context = {request.words[2], flags};
      callback.record_size = 0;
      changed_.notify_all();
      return 0;
    }
    kernel_callback = callback;
    ++kernel_routines_running_;
  }
  // For as long as the routine runs, also when it throws (BV_throwException):
  // counted as under way, and known to this thread as the running routine.
  // Nothing allocates here; a closer waiting is woken only when there is one.
  struct RoutineRun {
    SimCallbacks& callbacks;
    KernelHandle outer;
    ~RoutineRun() {
      t_running_routine = outer;
      bool closer = false;
      {
        const std::lock_guard lock(callbacks.mutex_);
        --callbacks.kernel_routines_running_;
        closer = callbacks.closers_waiting_ != 0;
      }
      if (closer) callbacks.routines_ended_.notify_all();
    }
  } const routine_run{*this, std::exchange(t_running_routine, handle)};
  const std::uint32_t result = runInKernel(kernel_callback, request.words[2], flags);
  const std::lock_guard lock(mutex_);
  if (const auto found = callbacks_.find(handle); found != callbacks_.end()) {
    ++found->second.performed;
    found->second.last_result = result;
  }
  request.words[1] = 0;
  return 0;
}

void SimCallbacks::noteFailedPortWrite() {
  if (t_running_routine == 0) {
    t_user_port_write_failed = true;
    return;
  }
  const std::lock_guard lock(mutex_);
  if (const auto found = callbacks_.find(t_running_routine); found != callbacks_.end()) {
    found->second.port_fault = BV_ROUTINE_PORT_WRITE_FAILED;
  }
}

bool SimCallbacks::takeFailedUserPortWrite() { return std::exchange(t_user_port_write_failed, false); }

bool SimCallbacks::waitForKernelRoutines(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  const auto idle = [this] { return kernel_routines_running_ == 0; };
  if (inKernelMode()) return idle();
  ++closers_waiting_;
  const bool ended = routines_ended_.wait_for(lock, limit, idle);
  --closers_waiting_;
  return ended;
}

// A routine's port writes are those of the session it began in: one stuck
// past its session's last close writes nothing after the off state.
std::uint32_t SimCallbacks::runInKernel(const CallBack& callback, std::uintptr_t context, std::uint32_t flags) {
  const KernelModeScope kernel;
  const platform::PortSessionBinding session;
  auto* argument = reinterpret_cast<void*>(callback.argument);
  if (((callback.flags | flags) & kArgumentOnlyFlag) != 0) {
    return reinterpret_cast<std::uint32_t (*)(void*)>(callback.routine)(argument);
  }
  return reinterpret_cast<std::uint32_t (*)(void*, void*)>(callback.routine)(argument,
                                                                              reinterpret_cast<void*>(context));
}

ErrorCode SimCallbacks::callState(const KernelRequest& request) {
  const std::lock_guard lock(mutex_);
  const auto found = callbacks_.find(static_cast<KernelHandle>(request.words[1]));
  if (found == callbacks_.end()) return kInvalidHandle;
  const CallBack& callback = found->second;
  std::uint32_t error = callback.last_result;
  if ((callback.flags & kKernelModeFlag) != 0) {
    const std::uint32_t note = kernel_note_.load(std::memory_order_relaxed);
    error = callback.port_fault != 0 ? callback.port_fault : note != 0 ? note : error;
  }
  const SimCallState state{callback.requested, callback.performed, callback.running || callback.pending ? 1u : 0u,
                           error};
  return copyToUser(request.words[2], &state, sizeof state) ? 0 : badParam(2);
}

}  // namespace vemrel
