// The simulated kernel's callbacks.
#include "simkernel/sim_callbacks.h"

#include <cstring>
#include <optional>
#include <utility>

#include "base/kernel_mode.h"
#include "platform/port_write_gate.h"
#include "simkernel/user_memory.h"
#include "vemrel/vemrel.h"

namespace vemrel {
namespace {

// Serves the requests that create, remove, trigger, await and query callbacks, in two ways by the
// callback's flags. A user-mode trigger can only leave a call pending: the callback's own thread
// collects it in waitForCall, runs the routine outside and reports the result with its next wait.
// A kernel-mode routine runs at once on the triggering thread. mutex_ guards the table and the
// user-mode call state, routines_mutex_ the count of kernel routines under way; where both are
// held, mutex_ is taken first.
constexpr std::uint32_t kKernelModeFlag = 0x4;
constexpr std::uint32_t kArgumentOnlyFlag = 0x8000;

// Per thread, since a failed write is noted on the thread that made it and must be taken there.
thread_local bool t_user_port_write_failed = false;

}  // namespace

// The innermost kernel-mode routine on this thread, null outside one; RoutineRun sets and restores
// it.
thread_local SimCallbacks::CallBack* SimCallbacks::t_running_routine = nullptr;

// Word 1 carries the handle in, except for 416, where it is the routine's address and comes back
// as the new handle.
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
    // A removed callback whose routine still runs is in the table yet, but a second removal fails
    // as for an unknown handle.
    if (found == callbacks_.end() || found->second->removed) return kInvalidHandle;
    markRemoved(*found->second);
    if (!found->second->running) callbacks_.erase(found);
  }
  changed_.notify_all();
  return 0;
}

void SimCallbacks::markRemoved(CallBack& callback) {
  // The callers hold mutex_ already; this second lock is for runKernelRoutine, which checks
  // removed without taking mutex_.
  const std::lock_guard routines(routines_mutex_);
  callback.removed = true;
  callback.pending = false;
}

void SimCallbacks::deviceClosed(DeviceHandle device) {
  {
    const std::lock_guard lock(mutex_);
    // Unlike remove, this erases callbacks under way too: their thread's next wait finds no
    // handle, and that last result is not recorded. A Target held elsewhere keeps its record
    // alive, marked removed.
    std::erase_if(callbacks_, [this, device](const auto& entry) {
      if (entry.second->device != device) return false;
      markRemoved(*entry.second);
      return true;
    });
  }
  changed_.notify_all();
}

SimCallbacks::Target SimCallbacks::find(KernelHandle handle) {
  const std::lock_guard lock(mutex_);
  const auto found = callbacks_.find(handle);
  // The shared pointer lets the caller signal later without a lookup; signal checks for a removal
  // in between.
  return found != callbacks_.end() && !found->second->removed ? found->second : nullptr;
}

bool SimCallbacks::runsInKernelMode(const Target& callback) {
  return callback != nullptr && (callback->flags & kKernelModeFlag) != 0;
}

ErrorCode SimCallbacks::signal(const Target& callback, const void* record, std::size_t size) {
  if (size > kMaxRecord) return badParam(2);
  if (callback == nullptr) return kInvalidHandle;
  // The routine gets the caller's record itself, not a copy, which works because it has returned
  // before signal does.
  if (runsInKernelMode(callback)) return runKernelRoutine(*callback, reinterpret_cast<std::uintptr_t>(record), 0);
  {
    const std::lock_guard lock(mutex_);
    if (callback->removed) return kInvalidHandle;
    ++callback->requested;
    // Calls are not queued: two signals before the thread's next wait raise requested by 2, but
    // the routine runs once, with the second record.
    callback->pending = true;
    std::memcpy(callback->record.data(), record, size);
    callback->record_size = size;
  }
  changed_.notify_all();
  return 0;
}

void SimCallbacks::waitUntilIdle(KernelHandle handle, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // The handle is looked up at each wake because the callback may be erased meanwhile, which
  // counts as idle. Nothing tells the caller whether the limit ran out first.
  changed_.wait_for(lock, limit, [&] {
    const auto found = callbacks_.find(handle);
    return found == callbacks_.end() || (!found->second->pending && !found->second->running);
  });
}

ErrorCode SimCallbacks::create(DeviceHandle device, KernelRequest& request) {
  if (request.words[1] == 0) return badParam(1);
  auto callback = std::make_shared<CallBack>();
  callback->routine = request.words[1];
  callback->argument = request.words[2];
  callback->flags = static_cast<std::uint32_t>(request.words[3]);
  callback->device = device;
  const std::lock_guard lock(mutex_);
  // Entered only once filled in, and under the lock that also keeps next_handle_ unique.
  callbacks_[next_handle_] = std::move(callback);
  request.words[1] = next_handle_++;
  return 0;
}

// The thread's wait: the result of its previous call comes through word 3.
ErrorCode SimCallbacks::waitForCall(KernelRequest& request) {
  const auto handle = static_cast<KernelHandle>(request.words[1]);
  std::unique_lock lock(mutex_);
  auto found = callbacks_.find(handle);
  if (found == callbacks_.end() || runsInKernelMode(found->second)) return kInvalidHandle;
  // Still running on entry means the thread is back from the call its previous wait handed out; on
  // its first wait this is skipped.
  if (found->second->running) {
    CallBack& ended = *found->second;
    ended.running = false;
    ++ended.performed;
    std::uint32_t result = 0;
    copyFromUser(&result, request.words[3], sizeof result);
    ended.last_result = result;
    changed_.notify_all();
    // The removal left the entry for this moment; ended and found are dead after the erase, hence
    // the immediate return.
    if (ended.removed) {
      callbacks_.erase(found);
      return kInvalidHandle;
    }
  }
  changed_.wait(lock, [&] {
    // The wait gives mutex_ up, so a removal or a close may have erased the entry; the old
    // iterator must not be used before this new lookup.
    found = callbacks_.find(handle);
    return found == callbacks_.end() || found->second->pending;
  });
  if (found == callbacks_.end()) return kInvalidHandle;
  CallBack& callback = *found->second;
  // Cleared before the routine starts, so a trigger during the run sets it anew and the next wait
  // returns at once.
  callback.pending = false;
  callback.running = true;
  // A nonzero size means signal left a record; trigger sets it to 0 and leaves a context instead.
  const bool copied = callback.record_size != 0
                          ? copyToUser(request.words[2], callback.record.data(), callback.record_size)
                          : copyToUser(request.words[2], &callback.context, sizeof callback.context);
  if (!copied) return badParam(2);
  return 0;
}

ErrorCode SimCallbacks::trigger(std::uint32_t number, KernelRequest& request) {
  const auto handle = static_cast<KernelHandle>(request.words[1]);
  const auto flags = static_cast<std::uint32_t>(request.words[3]);
  // Taken out of the locked block so the routine runs without mutex_: it may make requests that
  // need that lock, and the shared pointer keeps the callback alive if it is removed meanwhile.
  Target kernel_callback;
  {
    const std::lock_guard lock(mutex_);
    const auto found = callbacks_.find(handle);
    if (found == callbacks_.end() || found->second->removed) return kInvalidHandle;
    CallBack& callback = *found->second;
    if (runsInKernelMode(found->second)) {
      kernel_callback = found->second;
    } else {
      ++callback.requested;
      request.words[1] = number == 419 ? 1 : 0;
      // 419 on a user-mode callback counts as requested and performed at once and answers 1, with
      // nothing handed to its thread; 421 answers 0 and leaves the call pending.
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
  }
  const ErrorCode status = runKernelRoutine(*kernel_callback, request.words[2], flags);
  if (status == 0) request.words[1] = 0;
  return status;
}

// The status only says whether the routine was started; the routine's own result goes to
// last_result.
ErrorCode SimCallbacks::runKernelRoutine(CallBack& callback, std::uintptr_t context, std::uint32_t flags) {
  {
    // The removal takes this lock too: a routine either counts as under way
    // before its callback is removed (and a close waits for it), or does
    // not run.
    const std::lock_guard routines(routines_mutex_);
    if (callback.removed) return kInvalidHandle;
    ++callback.requested;
    ++kernel_routines_running_;
  }
  // For as long as the routine runs, also when it throws (BV_throwException):
  // counted as under way, and known to this thread as the running routine.
  // Nothing allocates here; a closer waiting is woken only when there is one.
  struct RoutineRun {
    SimCallbacks& callbacks;
    CallBack& callback;
    CallBack* outer;
    std::optional<std::uint32_t> result;  // none when the routine threw
    ~RoutineRun() {
      // Restores the outer routine when one routine triggered another, so later port faults are
      // charged to the right callback.
      t_running_routine = outer;
      bool closer = false;
      {
        const std::lock_guard routines(callbacks.routines_mutex_);
        // After a throw requested has risen but performed has not, and last_result keeps its
        // earlier value.
        if (result) {
          callback.last_result = *result;
          ++callback.performed;
        }
        --callbacks.kernel_routines_running_;
        closer = callbacks.closers_waiting_ != 0;
      }
      if (closer) callbacks.routines_ended_.notify_all();
    }
  } routine_run{*this, callback, std::exchange(t_running_routine, &callback)};
  routine_run.result = runInKernel(callback, context, flags);
  return 0;
}

void SimCallbacks::noteFailedPortWrite() {
  if (t_running_routine == nullptr) {
    t_user_port_write_failed = true;
    return;
  }
  // Kept apart from last_result, which the routine's return value overwrites when it ends.
  t_running_routine->port_fault = BV_ROUTINE_PORT_WRITE_FAILED;
}

// Reading clears the mark, so several failures before one call are reported once.
bool SimCallbacks::takeFailedUserPortWrite() { return std::exchange(t_user_port_write_failed, false); }

bool SimCallbacks::waitForKernelRoutines(std::chrono::milliseconds limit) {
  std::unique_lock lock(routines_mutex_);
  const auto idle = [this] { return kernel_routines_running_ == 0; };
  // A caller inside a routine is itself in the count, so waiting would only use up the limit.
  if (inKernelMode()) return idle();
  // Raised under the lock before the wait, so a routine that ends from here on sees a closer and
  // notifies.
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
  // The flag counts from either the creation or the trigger: creation flags 0x4 with trigger flags
  // 0x8000 call the routine with its argument alone.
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
  const CallBack& callback = *found->second;
  // performed first (CallBack): a kernel-mode routine's counts change meanwhile.
  const std::uint32_t performed = callback.performed;
  // Read the other way round, a call starting and ending between the two reads could show
  // requested 1 and performed 2.
  const std::uint32_t requested = callback.requested;
  std::uint32_t error = callback.last_result;
  if (runsInKernelMode(found->second)) {
    const std::uint32_t note = kernel_note_.load(std::memory_order_relaxed);
    const std::uint32_t port_fault = callback.port_fault;
    // A port fault outranks the kernel's note, and the note outranks the routine's result; 0 means
    // none.
    error = port_fault != 0 ? port_fault : note != 0 ? note : error;
  }
  // The busy word covers user-mode calls only: a kernel-mode callback sets neither flag, so it
  // shows 0 even while its routine runs.
  const SimCallState state{requested, performed, callback.running || callback.pending ? 1u : 0u, error};
  return copyToUser(request.words[2], &state, sizeof state) ? 0 : badParam(2);
}

}  // namespace vemrel
