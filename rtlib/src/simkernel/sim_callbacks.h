// The simulated kernel's callbacks (requests 416-421). A user-mode callback
// is served by the library's thread waiting in request 418: a trigger wakes
// it with the trigger's context, and triggers that come while its routine
// runs are coalesced into one further call (with the newest context).
// Request 419 (exec) of a user-mode callback asks the caller to run the
// routine itself. A kernel-mode callback runs at once in kernel mode on the
// triggering thread. Removing a callback, or closing its device, ends the
// wait of its thread with kInvalidHandle; a user-mode routine under way
// keeps its callback (call state and all, but no trigger) until it has left.
//
// A trigger comes from the timer thread too (a timer's signal), so
// triggering, a kernel-mode routine's run and the call state take no lock:
// the callbacks are atomic records in a table found by handle
// (handle_slots.h), a callback's state word changes by compare-and-swap,
// its newest trigger waits in a small mailbox, and its thread and the
// closers wait on change signals that the trigger moves
// (platform/change_signal.h). A thread of normal priority that asks for a
// call state, takes its call or removes a callback never holds anything
// the timer thread waits for.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "base/error_codes.h"
#include "base/kernel_request.h"
#include "platform/change_signal.h"
#include "simkernel/handle_slots.h"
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
 public:
  // Callbacks at once.
  static constexpr std::size_t kCapacity = 1024;

  ErrorCode serve(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  void deviceClosed(DeviceHandle device);
  // The kernel's own trigger of a callback (a timer's): as request 421,
  // but a user-mode routine's context is a copy of the record (at most
  // kMaxRecord bytes) and a kernel-mode routine's the record itself. The
  // real-time path: no lock, no allocation; a kernel-mode routine runs
  // here, on the caller's thread.
  static constexpr std::size_t kMaxRecord = 16;
  ErrorCode signal(KernelHandle handle, const void* record, std::size_t size);
  bool exists(KernelHandle handle);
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
  // under way on this thread fails (takeFailedUserPortWrite). The
  // real-time path: no lock.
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
  // A trigger's context as the callback's thread gets it: the timer's record
  // or the trigger's SimCallContext.
  struct Trigger {
    std::array<std::byte, kMaxRecord> bytes{};
    std::size_t size = 0;
  };
  // The newest trigger a user-mode callback's thread has not taken yet. A
  // trigger fills a free buffer of its own and swaps its index in; the
  // thread swaps the index out and reads the buffer it got. The index
  // names the one buffer whose owner is the mailbox, so no buffer is read
  // and written at once:
  //   free_    a bit per buffer nobody owns; a poster takes one by
  //            compare-and-swap, the thread or a newer post gives it back
  //   newest_  the buffer of the trigger not taken yet, kNone when none
  // Eight buffers: one waiting, one being read, six posts at the same
  // moment. A seventh coalesces into those (counted, its context theirs).
  class Mailbox {
   public:
    void post(const Trigger& trigger);
    bool take(Trigger& trigger);
    bool holds() const { return newest_.load(std::memory_order_acquire) != kNone; }
    void clear();

   private:
    static constexpr std::uint32_t kBuffers = 8;
    static constexpr std::uint32_t kNone = kBuffers;
    void give(std::uint32_t buffer) { free_.fetch_or(1u << buffer, std::memory_order_release); }
    std::array<Trigger, kBuffers> buffers_{};
    std::atomic<std::uint32_t> free_{(1u << kBuffers) - 1};
    std::atomic<std::uint32_t> newest_{kNone};
  };
  // The state word of a callback.
  static constexpr std::uint32_t kRunning = 1;  // its thread runs the routine of a trigger
  static constexpr std::uint32_t kRemoved = 2;  // removed while running: gone at the thread's next wait
  static constexpr std::uint32_t kGone = 4;     // removed: no trigger, no call state
  struct CallBack {
    // Fixed while the handle lives.
    std::uintptr_t routine = 0;
    std::uintptr_t argument = 0;
    std::uint32_t flags = 0;
    DeviceHandle device = 0;
    // Changed by triggers, the thread and the requests alike.
    std::atomic<std::uint32_t> state{0};
    std::atomic<std::uint32_t> requested{0};
    std::atomic<std::uint32_t> performed{0};
    std::atomic<std::uint32_t> last_result{0};
    std::atomic<std::uint32_t> port_fault{0};  // a kernel-mode routine's failed port write
    Mailbox mailbox;
    // Moved by every trigger, removal and end of a call: the thread's wait
    // and waitUntilIdle's.
    platform::ChangeSignal changed;
  };
  using CallBacks = HandleSlots<CallBack, kCapacity>;

  ErrorCode create(DeviceHandle device, KernelRequest& request);
  ErrorCode remove(KernelHandle handle);
  ErrorCode waitForCall(KernelRequest& request);
  ErrorCode trigger(std::uint32_t number, KernelRequest& request);
  ErrorCode callState(const KernelRequest& request);
  // A user-mode callback's trigger: counted, its context posted, its thread
  // woken.
  static void post(CallBack& callback, const Trigger& trigger);
  // The thread leaves the call it ran (or took): true when the callback is
  // gone with it.
  bool leaveCall(CallBacks::Pin& callback);
  // A kernel-mode routine, in kernel mode on this thread, counted as under
  // way while it runs.
  ErrorCode runKernelRoutine(CallBack& callback, KernelHandle handle, std::uintptr_t context, std::uint32_t flags);
  static std::uint32_t runInKernel(const CallBack& callback, std::uintptr_t context, std::uint32_t flags);

  std::mutex creating_;  // one creation at a time; never taken on the real-time path
  CallBacks callbacks_{0x90001000, 1};  // kernel addresses, outside any application range
  std::atomic<std::uint32_t> kernel_routines_running_{0};
  platform::ChangeSignal routines_ended_;  // moved as each kernel-mode routine ends: the closers' wait
  std::atomic<std::uint32_t> kernel_note_{0};
};

}  // namespace vemrel
