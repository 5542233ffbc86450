// ThreadMgr: the library's threads. It keeps the callback and plain threads
// (CallBackThread), their real-time priorities 0-31 (known to the kernel and
// mapped onto the Windows priorities), and the two cleaners: the Ring3Cleaner
// deletes the objects of ended threads, the Ring0Cleaner waits in the kernel
// on behalf of the process.
#pragma once

#include <bvc/list.h>
#include <bvc/sync_objects.h>
#include <bvc/thread.h>
#include <bvc/vector.h>

#include <cstdint>

#include "driver/callback_thread.h"
#include "driver/manager.h"

namespace vemrel {

inline constexpr std::uint32_t kRequestSetThreadPrio = 400;
inline constexpr std::uint32_t kRequestGetThreadPrio = 401;
inline constexpr std::uint32_t kRequestHoldForProcess = 404;
inline constexpr std::uint32_t kRequestReleaseHold = 407;
inline constexpr std::uint32_t kRequestRemoveCallBack = 417;
inline constexpr std::uint32_t kMaxThreadPrio = 31;
// The last close's word on a routine that did not end within its 100 ms:
// stopped where it stood, what it held taken for good; or not even that
// (it blocks the termination), running on, abandoned.
inline constexpr ErrorCode kRoutineStopped = kOperationAborted | 0x1000;
inline constexpr ErrorCode kRoutineAbandoned = kOperationAborted | 0x2000;
// THREAD_PRIORITY_ABOVE_NORMAL, for real-time priorities below 15.
inline constexpr int kThreadPriorityAboveNormal = 1;

// Deletes the objects of ended threads every 50 ms.
class Ring3Cleaner final : public BVC::Thread {
 public:
  Ring3Cleaner();
  // Deletes what is still retired.
  ~Ring3Cleaner() override;

  // Adds the thread unless it is listed.
  void retire(CallBackThread* thread);
  // Deletes the retired objects; never with the cleaner's lock held, since
  // their destructors take the manager's list lock.
  void deleteRetired();

 protected:
  std::uint32_t run() override;

 private:
  BVC::_List<BVC::_Link<CallBackThread>> retired_;
  BVC::QuickMutex lock_;
};

// Waits in the kernel (request 404) until the manager's deactivation.
class Ring0Cleaner final : public BVC::Thread {
 public:
  explicit Ring0Cleaner(Ring3Cleaner* ring3) : ring3_(ring3) {}
  ~Ring0Cleaner() override { stop(); }

  // Waits (at most 1 s) until the thread has taken the device it holds
  // its request on: from then on it no longer touches the driver object.
  void waitUntilHolding() { holding_.wait(kHoldTimeout); }

 protected:
  std::uint32_t run() override;

 private:
  static constexpr std::uint32_t kHoldTimeout = 10000000;

  Ring3Cleaner* ring3_;
  BVC::Event holding_;
};

class ThreadMgr final : public ManagerInstance<ThreadMgr> {
 public:
  static constexpr const char* kName = "ThreadMgr";
  static constexpr ErrorCode kNumber = 0x0d;

  explicit ThreadMgr(Driver* driver) : ManagerInstance(driver), ring0_(&ring3_) {}

  // On: starts the cleaners. Off: removes the callbacks of the listed
  // threads, gives each 100 ms to end (then terminates and retires it),
  // and stops the cleaners; then throws kRoutineAbandoned when a thread
  // could not be stopped (its object is kept, unlisted, for good: its
  // routine may still run on it), else kRoutineStopped when one was stopped
  // where it stood (one that unwound from a blocking call gave back what it
  // held). Returns within a bounded time whatever a routine does.
  void activate(bool on) override;
  // The last deactivation abandoned a routine that runs on: what it may
  // use (the shared blocks) must stay.
  bool routinesAbandoned() const { return routines_abandoned_; }

  // The calling thread's real-time priority; above 31 throws XError
  // 0x10061000 "ThreadMgr::setThreadPrio".
  void setThreadPrio(std::uint32_t prio);
  std::uint32_t getThreadPrio();

  void add(CallBackThread* thread);
  void remove(CallBackThread* thread);
  // The listed thread of that Windows thread id / callback handle; none
  // throws XError 0x10110000 "ThreadMgr::findThread".
  CallBackThread* findThread(std::uint32_t thread_id);
  CallBackThread* findCallBackThread(KernelHandle callback);
  // The argument of the callback's thread; none throws 0x10110000 "ThreadMgr::getCallBackArgs".
  void* getCallBackArgs(KernelHandle callback);
  void retire(CallBackThread* thread) { ring3_.retire(thread); }
  // The number of listed threads.
  std::uint32_t threadCount();

 private:
  template <class Match>
  CallBackThread* findIf(const char* text, Match match);

  BVC::_List<BVC::_Link<CallBackThread>> threads_;
  BVC::QuickMutex lock_;
  Ring3Cleaner ring3_;
  Ring0Cleaner ring0_;
  bool routines_abandoned_ = false;
};

}  // namespace vemrel
