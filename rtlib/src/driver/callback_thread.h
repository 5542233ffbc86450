// CallBackThread: a thread of the library that runs a routine of the
// calling program: once (a plain thread of BV_createThread), or for every
// trigger of a user-mode callback, waiting inside the kernel (request 418)
// between the calls.
#pragma once

#include <bvc/sync_objects.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "base/kernel_request.h"
#include "driver/krnl_thread.h"

namespace vemrel {

inline constexpr std::uint32_t kRequestWaitForCallBack = 418;
// The size of the buffer the kernel writes a call's context into.
inline constexpr std::size_t kCallContextBytes = 2048;
// The result of a call whose routine threw.
inline constexpr std::uint32_t kCallBackRoutineFailed = 0x1008dead;

// Flags the thread reads.
inline constexpr std::uint32_t kArgumentOnly = 0x8000;  // routine(argument), no context
inline constexpr std::uint32_t kKeepThreadHandle = 0x200000;
inline constexpr std::uint32_t kTakeOverThreadLocals = 0x400000;  // the creator's thread-local values

using CallBackRoutine = std::uint32_t (*)(void* argument, void* context);
using ThreadRoutine = std::uint32_t (*)(void* argument);

class CallBackThread final : public KrnlThread {
 public:
  // The values of the thread-local indexes 0-63.
  using ThreadLocalValues = std::array<void*, 64>;

  // Starts the thread and waits up to 10 s until it runs (XError 0x10230000
  // "CallBackThread::ctor; thread is not running"). Priority 0 becomes 15.
  // With kTakeOverThreadLocals the calling thread's values are saved first.
  CallBackThread(void* routine, void* argument, std::uint32_t flags, std::uint32_t priority, KernelHandle callback);
  ~CallBackThread() override;

  // The creator's last touch of the object, after the constructor: from
  // here on the thread's end may hand it to the cleaner, which deletes it.
  // Until then an end waits (a plain thread may end before its creator has
  // left the constructor's wait or taken the thread's handle).
  void handOver() { handed_over_.store(true, std::memory_order_release); }

  // Calls the routine (with the context unless either flags has kArgumentOnly).
  std::uint32_t exec(void* context, std::uint32_t flags);

  // The driver closed under the routine now running, from this thread: the
  // thread ends as the routine returns and asks the driver nothing more
  // (the driver may be open again by then, for another session).
  void releaseFromDriver() { released_ = true; }

  void* argument() const { return argument_; }
  std::uint32_t priority() const { return priority_; }
  KernelHandle callBack() const { return callback_; }

 protected:
  std::uint32_t run() override;
  void exit() override;

 private:
  std::uint32_t serveCallBack();
  // Run's step with kTakeOverThreadLocals: keeps the thread's own values and
  // fills its empty indexes with the creator's.
  void takeOverThreadLocals();

  void* routine_;
  void* argument_;
  std::uint32_t priority_;
  std::atomic<KernelHandle> callback_;
  std::atomic<bool> released_{false};
  std::atomic<bool> handed_over_{false};
  std::uint32_t result_ = 0;  // the last call's; read by the kernel on this thread
  ThreadLocalValues own_locals_{};
  ThreadLocalValues creator_locals_{};
  BVC::Event started_;
};

}  // namespace vemrel
