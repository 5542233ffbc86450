// The thread manager: priorities, thread list and cleaners.
#include "driver/thread_mgr.h"

#include <bvc/error_report.h>
#include <bvc/exceptions.h>

#include <vector>

#include "driver/driver.h"
#include "base/registry_config.h"
#include "driver/driver_imp.h"
#include "driver/link_lists.h"
#include "platform/process.h"
#include "platform/system_thread.h"

namespace vemrel {
namespace {

// Keeps the list of callback threads, sets priorities, and runs two helper threads while the
// driver is open. One helper deletes ended thread objects in rounds; the other stays in a kernel
// request made for this process until it is released. Closing goes in a fixed order: callbacks are
// removed in the kernel, their threads are waited for or stopped, then the helpers end, and the
// last retired objects are deleted. Thread objects pass from the manager's list to the cleaner's
// retired list, each guarded by its own lock.
constexpr std::uint32_t kCleanerRound = 500000;       // 50 ms
// The times count units of 100 ns, so 10000000 of them make one second.
constexpr std::uint32_t kRing3Timeout = 10000000;     // 1 s
constexpr std::uint32_t kThreadEndTimeout = 1000000;  // 100 ms
// The driver key's opt-in to the host's real-time scheduling.
constexpr const char* kRealTimeValue = "RealTimeScheduling";

}  // namespace

Ring3Cleaner::Ring3Cleaner() { setDefaultTimeout(kRing3Timeout); }

Ring3Cleaner::~Ring3Cleaner() {
  // The cleaner thread has to end first; after that nothing else takes from the list, and what is
  // left can be deleted here.
  stop();
  deleteRetired();
}

void Ring3Cleaner::retire(CallBackThread* thread) {
  const BVC::CritSectLock lock(lock_);
  for (const BVC::_Link<CallBackThread>& listed : retired_) {
    // A thread may be retired more than once. Listing it twice would make deleteRetired delete the
    // same object twice.
    if (listed.get() == thread) return;
  }
  retired_.pushBack(thread);
}

void Ring3Cleaner::deleteRetired() {
  BVC::_List<BVC::_Link<CallBackThread>> taken;
  {
    const BVC::CritSectLock lock(lock_);
    // The list is emptied under the lock but the objects are deleted after it is released, so
    // retire is not held up by destructors, and a thread retired meanwhile waits for the next
    // round.
    std::swap(taken, retired_);
  }
  for (const BVC::_Link<CallBackThread>& thread : taken) delete thread.get();
}

std::uint32_t Ring3Cleaner::run() {
  platform::SetCurrentThreadPriority(platform::kThreadPriorityIdle);
  while (sleep(kCleanerRound)) deleteRetired();
  return 0;
}

std::uint32_t Ring0Cleaner::run() {
  // The request below carries the other cleaner's thread id, which is needed before it can be
  // filled in.
  ring3_->waitStarted(0);
  platform::SetCurrentThreadPriority(platform::kThreadPriorityIdle);
  ThreadMgr* manager = ThreadMgr::instanceOrNull();
  if (manager == nullptr) return 0;
  DriverImp& device = manager->getDriver()->device();
  KernelRequest request;
  request.words[1] = ring3_->threadId();
  request.words[2] = platform::CurrentProcessId();
  // Signalled before the request is sent, because that call is meant to stay in the kernel until
  // the hold is released; a signal placed after it would keep activate waiting.
  holding_.set();
  return device.sendKernelRequest(request, kRequestHoldForProcess);
}

void ThreadMgr::activate(bool on) {
  if (on == isActive()) return;
  if (on) {
    // Real-time scheduling only on request: it needs a right of the host,
    // and a thread that runs away under it can hold a processor for good.
    platform::SetRealTimeScheduling(readDriverConfig(getDriver()->getName(), kRealTimeValue, 0) != 0);
    const BVC::CriticalSection section;
    // A cleaner that cannot start is reported but does not stop the activation.
    if (const ErrorCode code = ring3_.start("Ring3Cleaner"); code != 0) BVC::reportError(code, "Cannot start Ring3 cleaner");
    if (const ErrorCode code = ring0_.start("Ring0Cleaner"); code != 0) {
      BVC::reportError(code, "Cannot start Ring0 cleaner");
    } else {
      // Waits only when the thread did start, since otherwise nobody would give the signal.
      ring0_.waitUntilHolding();
    }
  } else {
    std::uint32_t stopped = 0;
    std::vector<CallBackThread*> abandoned;
    {
      const BVC::CritSectLock lock(lock_);
      for (const BVC::_Link<CallBackThread>& thread : threads_) {
        if (const KernelHandle callback = thread->callBack(); callback != 0) {
          KernelRequest request;
          request.words[1] = callback;
          // The kernel callback goes first, so that the routine is not called anew while its
          // thread is being waited for.
          devIoControl(request, kRequestRemoveCallBack);
        }
        // A routine that closes the driver itself ends its thread once it
        // returns; waiting for it here would wait for the close's own thread.
        if (thread->threadId() == platform::CurrentThreadId()) {
          thread->releaseFromDriver();
          continue;
        }
        // A thread that ends within 100 ms needs no more here. The wait applies to each thread in
        // turn, so several stuck routines add up.
        if (thread->wait(kThreadEndTimeout)) continue;
        thread->terminate();
        if (thread->abandoned()) {
          // Only collected here, as erasing from threads_ inside this loop would disturb the
          // iteration.
          abandoned.push_back(thread.get());
        } else {
          retire(thread.get());
          if (thread->stoppedWhereItStood()) ++stopped;
        }
      }
      // Kept for good, and unlisted: nobody deletes an object its routine may
      // still run on, nor finds it again.
      for (CallBackThread* thread : abandoned) eraseLinks(threads_, thread);
    }
    // The cleaners run at idle priority and might hardly get a processor on a busy machine;
    // raising them first lets stop finish soon.
    ring3_.setPriority(platform::kThreadPriorityTimeCritical);
    ring3_.stop();
    KernelRequest request;
    // Releases the request in which the second cleaner is held. This must come before its stop,
    // which would otherwise wait for a thread that cannot return.
    devIoControl(request, kRequestReleaseHold);
    ring0_.setPriority(platform::kThreadPriorityTimeCritical);
    ring0_.stop();
    // What ended after the cleaner's last round.
    ring3_.deleteRetired();
    // SharedMemMgr reads this when it is switched off, and keeps its blocks mapped if a routine
    // was abandoned.
    routines_abandoned_ = !abandoned.empty();
    // Done before the throws below, so that the manager counts as inactive even when the close
    // reports an error.
    Manager::activate(on);
    if (!abandoned.empty()) {
      // An abandoned routine outranks a stopped one: when both happened, only this error is
      // thrown.
      throw BVC::XError("A routine did not end and could not be stopped: it runs on, abandoned", kRoutineAbandoned);
    }
    if (stopped != 0) {
      throw BVC::XError("A routine did not end and was stopped where it stood: what it held stays taken",
                        kRoutineStopped);
    }
    return;
  }
  Manager::activate(on);
}

void ThreadMgr::setThreadPrio(std::uint32_t prio) {
  if (prio > kMaxThreadPrio) throw BVC::XError("ThreadMgr::setThreadPrio", badParam(1));
  // The host knows just two levels here, so 0 to 14 become above normal and 15 upwards time
  // critical. The kernel still gets the exact number.
  platform::SetCurrentThreadPriority(prio < 15 ? kThreadPriorityAboveNormal : platform::kThreadPriorityTimeCritical);
  KernelRequest request;
  request.words[1] = prio;
  devIoControlThrow(request, kRequestSetThreadPrio);
}

std::uint32_t ThreadMgr::getThreadPrio() {
  KernelRequest request;
  devIoControlThrow(request, kRequestGetThreadPrio);
  // The kernel answers in the same word that carries the priority when it is set.
  return static_cast<std::uint32_t>(request.words[1]);
}

void ThreadMgr::add(CallBackThread* thread) {
  const BVC::CritSectLock lock(lock_);
  // Newest first, so a search that could match several threads returns the latest.
  threads_.pushFront(thread);
}

void ThreadMgr::remove(CallBackThread* thread) {
  const BVC::CritSectLock lock(lock_);
  eraseLinks(threads_, thread);
}

template <class Match>
CallBackThread* ThreadMgr::findIf(const char* text, Match match) {
  // The lock covers the search only. The pointer is used after it is released, so the caller must
  // make sure that the thread object still exists.
  const BVC::CritSectLock lock(lock_);
  for (const BVC::_Link<CallBackThread>& thread : threads_) {
    if (match(*thread)) return thread.get();
  }
  // A search without a match throws and does not return null, which is why getCallBackArgs can use
  // the result directly.
  throw BVC::XError(text, kInvalidHandle);
}

CallBackThread* ThreadMgr::findThread(std::uint32_t thread_id) {
  return findIf("ThreadMgr::findThread", [thread_id](CallBackThread& thread) { return thread.threadId() == thread_id; });
}

CallBackThread* ThreadMgr::findCallBackThread(KernelHandle callback) {
  return findIf("ThreadMgr::findThread", [callback](CallBackThread& thread) { return thread.callBack() == callback; });
}

void* ThreadMgr::getCallBackArgs(KernelHandle callback) {
  return findIf("ThreadMgr::getCallBackArgs", [callback](CallBackThread& thread) {
           return thread.callBack() == callback;
         })->argument();
}

std::uint32_t ThreadMgr::threadCount() {
  const BVC::CritSectLock lock(lock_);
  return threads_.count();
}

}  // namespace vemrel
