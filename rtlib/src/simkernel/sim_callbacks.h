// The simulated kernel's callbacks (requests 416-421). A user-mode callback
// is served by the library's thread waiting in request 418: a trigger wakes
// it with the trigger's context, and triggers that come while its routine
// runs are coalesced into one further call. Request 419 (exec) of a
// user-mode callback asks the caller to run the routine itself. A
// kernel-mode callback runs at once in kernel mode on the triggering
// thread. Removing a callback, or closing its device, ends the wait of its
// thread with kInvalidHandle; a user-mode routine under way keeps its
// callback (call state and all, but no trigger) until it has left.
//
// Two locks, so that the thread that runs a kernel-mode routine (the
// timer thread) and a user-mode callback's thread (the controller's cycle)
// never wait for each other: mutex_ holds the table and the state of the
// user-mode callbacks, and the timer thread never takes it; routines_mutex_
// holds what a kernel-mode routine's run changes (the count of routines
// under way, a kernel-mode callback's counts and its removal), and a
// user-mode callback's thread never takes it. A timer finds its callback
// once, as it is made (find), and triggers it through that record.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "base/error_codes.h"
#include "base/kernel_request.h"
#include "simkernel/kernel_device.h"

namespace vemrel {

// What the kernel writes into the 2048-byte context buffer of a call.
struct SimCallContext {
  std::uintptr_t context;  // the pContext of the trigger
  std::uint32_t flags;     // the trigger's flags
};

// The call-state record of a callback or a timer as the kernel writes it.
struct SimCallState {
  std::uint32_t requested;
  std::uint32_t performed;
  std::uint32_t state;  // 1 while a call is due or running (a timer: while armed)
  std::uint32_t error;
};

class SimCallbacks {
  struct CallBack;

 public:
  // A callback as a timer holds it: the record stays valid after the
  // callback's removal, which a trigger then finds.
  using Target = std::shared_ptr<CallBack>;

  ErrorCode serve(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  void deviceClosed(DeviceHandle device);
  // The callback of a handle; null when there is none (or it was removed).
  Target find(KernelHandle handle);
  static bool runsInKernelMode(const Target& callback);
  // The kernel's own trigger of a callback (a timer's): as request 421,
  // but a user-mode routine's context is a copy of the record (at most
  // kMaxRecord bytes) and a kernel-mode routine's the record itself. A
  // kernel-mode routine runs on the calling thread without mutex_.
  static constexpr std::size_t kMaxRecord = 16;
  ErrorCode signal(const Target& callback, const void* record, std::size_t size);
  // Waits until no kernel-mode routine is under way, at most limit; false
  // when one still runs then. A routine that a trigger found before its
  // callback was removed is waited for, so a close frees the memory and
  // ports it uses only after it has ended (routines of other devices, a
  // few microseconds each, are waited for too). A kernel-mode caller does
  // not wait (it would wait for itself).
  bool waitForKernelRoutines(std::chrono::milliseconds limit);
  // A port write failed: when a kernel-mode routine runs on this thread, its
  // callback's error word says so (vemrel.h, BV_ROUTINE_PORT_WRITE_FAILED)
  // until the callback is removed; otherwise the user-mode write request
  // under way on this thread fails (takeFailedUserPortWrite). No lock.
  void noteFailedPortWrite();
  // True once after a port write of this thread failed outside a
  // kernel-mode routine.
  static bool takeFailedUserPortWrite();
  // The note in the error word of every kernel-mode callback whose routine
  // met no port fault (0: none, the routine's last result shows).
  void setKernelNote(std::uint32_t note) { kernel_note_.store(note, std::memory_order_relaxed); }
  // Until the user-mode callback has no call due or running (or is gone, or
  // the limit passed): in virtual time a timer's user-mode call ends before
  // the time moves on, as every kernel-mode one does.
  void waitUntilIdle(KernelHandle handle, std::chrono::milliseconds limit);

 private:
  struct CallBack {
    // Fixed from the creation on.
    std::uintptr_t routine = 0;
    std::uintptr_t argument = 0;
    std::uint32_t flags = 0;
    DeviceHandle device = 0;
    // A user-mode callback's under mutex_; a kernel-mode one's changed under
    // routines_mutex_ and read without it (callState reads performed before
    // requested: both only grow and performed never passes requested, so
    // equal values were equal at the first read, no routine under way).
    std::atomic<std::uint32_t> requested{0};
    std::atomic<std::uint32_t> performed{0};
    std::atomic<std::uint32_t> last_result{0};
    std::atomic<std::uint32_t> port_fault{0};  // a kernel-mode routine's failed port write
    // Set by a removal: no trigger any more. Under mutex_ (a user-mode
    // callback) or both locks (a kernel-mode one). A user-mode callback
    // removed while running stays listed until its thread's next wait.
    bool removed = false;
    // A user-mode callback's, under mutex_.
    bool pending = false;  // a trigger the thread has not taken yet
    bool running = false;  // the thread runs the routine of a trigger
    SimCallContext context{};
    std::array<std::byte, kMaxRecord> record{};  // the context of a kernel trigger
    std::size_t record_size = 0;                 // 0: the trigger's SimCallContext
  };

  ErrorCode create(DeviceHandle device, KernelRequest& request);
  ErrorCode remove(KernelHandle handle);
  // With mutex_ held: the callback takes no trigger from now on.
  void markRemoved(CallBack& callback);
  ErrorCode waitForCall(KernelRequest& request);
  ErrorCode trigger(std::uint32_t number, KernelRequest& request);
  ErrorCode callState(const KernelRequest& request);
  // A kernel-mode routine on this thread, counted as under way while it
  // runs; kInvalidHandle once its callback is removed. Takes only
  // routines_mutex_.
  ErrorCode runKernelRoutine(CallBack& callback, std::uintptr_t context, std::uint32_t flags);
  // A kernel-mode routine, in kernel mode on this thread.
  static std::uint32_t runInKernel(const CallBack& callback, std::uintptr_t context, std::uint32_t flags);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<KernelHandle, Target> callbacks_;
  KernelHandle next_handle_ = 0x90001000;  // kernel addresses, outside any application range
  std::mutex routines_mutex_;
  std::uint32_t kernel_routines_running_ = 0;  // under routines_mutex_
  std::uint32_t closers_waiting_ = 0;          // threads in waitForKernelRoutines, under routines_mutex_
  std::condition_variable routines_ended_;
  std::atomic<std::uint32_t> kernel_note_{0};
  // The callback whose kernel-mode routine runs on this thread; null none.
  static thread_local CallBack* t_running_routine;
};

}  // namespace vemrel
