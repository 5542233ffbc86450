// The simulated kernel's callbacks.
#include "simkernel/sim_callbacks.h"

#include <bit>
#include <cstring>
#include <utility>

#include "base/kernel_mode.h"
#include "simkernel/user_memory.h"
#include "vemrel/vemrel.h"

namespace vemrel {
namespace {

constexpr std::uint32_t kKernelModeFlag = 0x4;
constexpr std::uint32_t kArgumentOnlyFlag = 0x8000;

// The callback whose kernel-mode routine runs on this thread; 0 none.
thread_local KernelHandle t_running_routine = 0;
thread_local bool t_user_port_write_failed = false;

bool isKernelMode(std::uint32_t flags) { return (flags & kKernelModeFlag) != 0; }

}  // namespace

// The real-time path: a compare-and-swap for a free buffer, a copy of at
// most 16 bytes, one exchange.
void SimCallbacks::Mailbox::post(const Trigger& trigger) {
  std::uint32_t free = free_.load(std::memory_order_acquire);
  std::uint32_t buffer = kNone;
  while (free != 0) {
    buffer = static_cast<std::uint32_t>(std::countr_zero(free));
    if (free_.compare_exchange_weak(free, free & ~(1u << buffer), std::memory_order_acq_rel)) break;
    buffer = kNone;
  }
  if (buffer == kNone) return;  // six posts under way: this one coalesces into theirs
  buffers_[buffer] = trigger;
  const std::uint32_t replaced = newest_.exchange(buffer, std::memory_order_acq_rel);
  if (replaced != kNone) give(replaced);
}

bool SimCallbacks::Mailbox::take(Trigger& trigger) {
  const std::uint32_t buffer = newest_.exchange(kNone, std::memory_order_acq_rel);
  if (buffer == kNone) return false;
  trigger = buffers_[buffer];
  give(buffer);
  return true;
}

void SimCallbacks::Mailbox::clear() {
  const std::uint32_t buffer = newest_.exchange(kNone, std::memory_order_acq_rel);
  if (buffer != kNone) give(buffer);
}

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

ErrorCode SimCallbacks::create(DeviceHandle device, KernelRequest& request) {
  if (request.words[1] == 0) return badParam(1);
  const std::lock_guard lock(creating_);
  const KernelHandle handle = callbacks_.insert([&](CallBack& callback, KernelHandle) {
    callback.routine = request.words[1];
    callback.argument = request.words[2];
    callback.flags = static_cast<std::uint32_t>(request.words[3]);
    callback.device = device;
    callback.state.store(0, std::memory_order_relaxed);
    callback.requested.store(0, std::memory_order_relaxed);
    callback.performed.store(0, std::memory_order_relaxed);
    callback.last_result.store(0, std::memory_order_relaxed);
    callback.port_fault.store(0, std::memory_order_relaxed);
    callback.mailbox.clear();
  });
  if (handle == 0) return kOutOfMemory;
  request.words[1] = handle;
  return 0;
}

// A user-mode routine under way keeps its callback until it has left:
// nothing triggers it any more, but its call state still shows the call, so
// that no caller acts on the removal (frees what the routine uses) while
// the routine runs. Its thread's next wait ends the callback.
ErrorCode SimCallbacks::remove(KernelHandle handle) {
  CallBacks::Pin callback = callbacks_.find(handle);
  if (!callback) return kInvalidHandle;
  std::uint32_t state = callback->state.load(std::memory_order_acquire);
  std::uint32_t next = 0;
  do {
    if ((state & (kRemoved | kGone)) != 0) return kInvalidHandle;
    next = (state & kRunning) != 0 ? state | kRemoved : kGone;
    // Sequentially consistent, as the kernel-mode routine's count and look
    // at the state are: a closer that waits for the routines after this
    // finds one that did not see the removal.
  } while (!callback->state.compare_exchange_weak(state, next, std::memory_order_seq_cst));
  callback->mailbox.clear();
  if (next == kGone) callbacks_.remove(callback);
  callback->changed.Notify();
  return 0;
}

void SimCallbacks::deviceClosed(DeviceHandle device) {
  for (std::size_t index = 0, used = callbacks_.used(); index < used; ++index) {
    CallBacks::Pin callback = callbacks_.find(callbacks_.handleAt(index));
    if (!callback || callback->device != device) continue;
    callback->state.store(kGone, std::memory_order_seq_cst);
    callback->mailbox.clear();
    callbacks_.remove(callback);
    callback->changed.Notify();
  }
}

void SimCallbacks::post(CallBack& callback, const Trigger& trigger) {
  callback.requested.fetch_add(1, std::memory_order_acq_rel);
  callback.mailbox.post(trigger);
  callback.changed.Notify();
}

// The real-time path (a timer's firing).
ErrorCode SimCallbacks::signal(KernelHandle handle, const void* record, std::size_t size) {
  if (size > kMaxRecord) return badParam(2);
  const CallBacks::Pin callback = callbacks_.find(handle);
  if (!callback || (callback->state.load(std::memory_order_acquire) & (kRemoved | kGone)) != 0) return kInvalidHandle;
  if (isKernelMode(callback->flags)) return runKernelRoutine(*callback, handle, reinterpret_cast<std::uintptr_t>(record), 0);
  Trigger trigger;
  std::memcpy(trigger.bytes.data(), record, size);
  trigger.size = size;
  post(*callback, trigger);
  return 0;
}

void SimCallbacks::waitUntilIdle(KernelHandle handle, std::chrono::milliseconds limit) {
  const CallBacks::Pin callback = callbacks_.find(handle);
  if (!callback) return;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const std::uint32_t seen = callback->changed.Seen();
    const std::uint32_t state = callback->state.load(std::memory_order_acquire);
    if ((state & kGone) != 0 || ((state & kRunning) == 0 && !callback->mailbox.holds())) return;
    if (!callback->changed.WaitPast(seen, deadline)) return;
  }
}

bool SimCallbacks::exists(KernelHandle handle) {
  const CallBacks::Pin callback = callbacks_.find(handle);
  return callback && (callback->state.load(std::memory_order_acquire) & (kRemoved | kGone)) == 0;
}

bool SimCallbacks::leaveCall(CallBacks::Pin& callback) {
  std::uint32_t state = callback->state.load(std::memory_order_acquire);
  std::uint32_t next = 0;
  do {
    next = (state & (kRemoved | kGone)) != 0 ? kGone : state & ~kRunning;
  } while (!callback->state.compare_exchange_weak(state, next, std::memory_order_acq_rel));
  if (next == kGone) callbacks_.remove(callback);
  callback->changed.Notify();
  return next == kGone;
}

// The thread's wait: the result of its previous call comes through word 3.
// The thread marks itself running before it takes the trigger, so that a
// watcher never finds the call neither due nor running.
ErrorCode SimCallbacks::waitForCall(KernelRequest& request) {
  const auto handle = static_cast<KernelHandle>(request.words[1]);
  CallBacks::Pin callback = callbacks_.find(handle);
  if (!callback || isKernelMode(callback->flags)) return kInvalidHandle;
  if ((callback->state.load(std::memory_order_acquire) & kRunning) != 0) {
    std::uint32_t result = 0;
    copyFromUser(&result, request.words[3], sizeof result);
    callback->last_result.store(result, std::memory_order_release);
    callback->performed.fetch_add(1, std::memory_order_acq_rel);
    if (leaveCall(callback)) return kInvalidHandle;
  }
  for (;;) {
    const std::uint32_t seen = callback->changed.Seen();
    std::uint32_t state = callback->state.load(std::memory_order_acquire);
    if ((state & kGone) != 0) return kInvalidHandle;
    if (!callback->mailbox.holds()) {
      callback->changed.WaitPast(seen);
      continue;
    }
    if (!callback->state.compare_exchange_strong(state, state | kRunning, std::memory_order_acq_rel)) continue;
    Trigger trigger;
    if (!callback->mailbox.take(trigger)) {
      // Cleared by a removal meanwhile.
      if (leaveCall(callback)) return kInvalidHandle;
      continue;
    }
    return copyToUser(request.words[2], trigger.bytes.data(), trigger.size) ? 0 : badParam(2);
  }
}

ErrorCode SimCallbacks::trigger(std::uint32_t number, KernelRequest& request) {
  const auto handle = static_cast<KernelHandle>(request.words[1]);
  const auto flags = static_cast<std::uint32_t>(request.words[3]);
  const CallBacks::Pin callback = callbacks_.find(handle);
  if (!callback || (callback->state.load(std::memory_order_acquire) & (kRemoved | kGone)) != 0) return kInvalidHandle;
  if (isKernelMode(callback->flags)) {
    const ErrorCode status = runKernelRoutine(*callback, handle, request.words[2], flags);
    if (status == 0) request.words[1] = 0;
    return status;
  }
  request.words[1] = number == 419 ? 1 : 0;
  if (number == 419) {
    callback->requested.fetch_add(1, std::memory_order_acq_rel);
    callback->performed.fetch_add(1, std::memory_order_acq_rel);
    return 0;
  }
  Trigger trigger;
  const SimCallContext context{request.words[2], flags};
  std::memcpy(trigger.bytes.data(), &context, sizeof context);
  trigger.size = sizeof context;
  post(*callback, trigger);
  return 0;
}

// The real-time path when a timer triggers: counted as under way before the
// callback is looked at, so that a closer that removed it first and then
// finds no routine under way knows that none will start.
ErrorCode SimCallbacks::runKernelRoutine(CallBack& callback, KernelHandle handle, std::uintptr_t context,
                                         std::uint32_t flags) {
  // For as long as the routine runs, also when it throws (BV_throwException):
  // counted as under way, and known to this thread as the running routine.
  // Nothing allocates here; a closer waiting is woken only when there is one.
  struct RoutineRun {
    SimCallbacks& callbacks;
    KernelHandle outer;
    ~RoutineRun() {
      t_running_routine = outer;
      callbacks.kernel_routines_running_.fetch_sub(1, std::memory_order_seq_cst);
      callbacks.routines_ended_.Notify();
    }
  };
  kernel_routines_running_.fetch_add(1, std::memory_order_seq_cst);
  const RoutineRun routine_run{*this, std::exchange(t_running_routine, handle)};
  if ((callback.state.load(std::memory_order_seq_cst) & kGone) != 0) return kInvalidHandle;
  callback.requested.fetch_add(1, std::memory_order_acq_rel);
  const std::uint32_t result = runInKernel(callback, context, flags);
  callback.last_result.store(result, std::memory_order_release);
  callback.performed.fetch_add(1, std::memory_order_acq_rel);
  return 0;
}

void SimCallbacks::noteFailedPortWrite() {
  if (t_running_routine == 0) {
    t_user_port_write_failed = true;
    return;
  }
  if (const CallBacks::Pin callback = callbacks_.find(t_running_routine)) {
    callback->port_fault.store(BV_ROUTINE_PORT_WRITE_FAILED, std::memory_order_release);
  }
}

bool SimCallbacks::takeFailedUserPortWrite() { return std::exchange(t_user_port_write_failed, false); }

bool SimCallbacks::waitForKernelRoutines(std::chrono::milliseconds limit) {
  const auto idle = [this] { return kernel_routines_running_.load(std::memory_order_seq_cst) == 0; };
  if (inKernelMode()) return idle();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const std::uint32_t seen = routines_ended_.Seen();
    if (idle()) return true;
    if (!routines_ended_.WaitPast(seen, deadline)) return idle();
  }
}

std::uint32_t SimCallbacks::runInKernel(const CallBack& callback, std::uintptr_t context, std::uint32_t flags) {
  const KernelModeScope kernel;
  auto* argument = reinterpret_cast<void*>(callback.argument);
  if (((callback.flags | flags) & kArgumentOnlyFlag) != 0) {
    return reinterpret_cast<std::uint32_t (*)(void*)>(callback.routine)(argument);
  }
  return reinterpret_cast<std::uint32_t (*)(void*, void*)>(callback.routine)(argument,
                                                                              reinterpret_cast<void*>(context));
}

// Any thread, the host's poll among them: no lock. The performed count is
// read first and the requested last, so that equal counts mean a moment in
// which no routine was under way.
ErrorCode SimCallbacks::callState(const KernelRequest& request) {
  const CallBacks::Pin callback = callbacks_.find(static_cast<KernelHandle>(request.words[1]));
  if (!callback) return kInvalidHandle;
  const std::uint32_t performed = callback->performed.load(std::memory_order_seq_cst);
  const std::uint32_t state = callback->state.load(std::memory_order_seq_cst);
  if ((state & kGone) != 0) return kInvalidHandle;
  const bool due = (state & kRunning) != 0 || callback->mailbox.holds();
  const std::uint32_t requested = callback->requested.load(std::memory_order_seq_cst);
  std::uint32_t error = callback->last_result.load(std::memory_order_acquire);
  if (isKernelMode(callback->flags)) {
    const std::uint32_t fault = callback->port_fault.load(std::memory_order_acquire);
    const std::uint32_t note = kernel_note_.load(std::memory_order_relaxed);
    error = fault != 0 ? fault : note != 0 ? note : error;
  }
  const SimCallState call_state{requested, performed, due ? 1u : 0u, error};
  return copyToUser(request.words[2], &call_state, sizeof call_state) ? 0 : badParam(2);
}

}  // namespace vemrel
