// The callback and plain threads of the library.
#include "driver/callback_thread.h"

#include <bvc/exceptions.h>

#include <thread>

#include "base/api_frame.h"
#include "driver/thread_mgr.h"
#include "platform/port_write_gate.h"
#include "platform/system_thread.h"
#include "platform/thread_local_values.h"

namespace vemrel {
namespace {

constexpr std::uint32_t kStartTimeout = 100000000;  // 10 s
constexpr std::uint32_t kDefaultPriority = 15;

CallBackThread::ThreadLocalValues readThreadLocals() {
  CallBackThread::ThreadLocalValues values{};
  for (std::uint32_t index = 0; index < values.size(); ++index) values[index] = platform::TlsGetValue(index);
  return values;
}

void writeThreadLocals(const CallBackThread::ThreadLocalValues& values) {
  for (std::uint32_t index = 0; index < values.size(); ++index) platform::TlsSetValue(index, values[index]);
}

}  // namespace

CallBackThread::CallBackThread(void* routine, void* argument, std::uint32_t flags, std::uint32_t priority,
                               KernelHandle callback)
    : KrnlThread(flags),
      routine_(routine),
      argument_(argument),
      priority_(priority != 0 ? priority : kDefaultPriority),
      callback_(callback) {
  if ((flags & kTakeOverThreadLocals) != 0) creator_locals_ = readThreadLocals();
  ThreadMgr& manager = ThreadMgr::_getInstance();
  manager.add(this);
  if ((flags & kKeepThreadHandle) != 0) setKeepHandle(true);
  start("CallBackThread");
  if (!started_.wait(kStartTimeout)) {
    // No object of a thread that may still start stays listed.
    manager.remove(this);
    handOver();  // stop() waits for the thread's end
    stop();
    throw BVC::XError("CallBackThread::ctor; thread is not running", kTimeout);
  }
}

CallBackThread::~CallBackThread() {
  if (ThreadMgr* manager = ThreadMgr::instanceOrNull()) manager->remove(this);
  stop();
}

// Only inside the caller's routine may a termination stop the thread where
// it stands; the rest of the thread's round is the library's.
std::uint32_t CallBackThread::exec(void* context, std::uint32_t flags) {
  const bool argument_only = ((flags_ | flags) & kArgumentOnly) != 0;
  const platform::ThreadParkZone routine(true);
  result_ = argument_only ? reinterpret_cast<ThreadRoutine>(routine_)(argument_)
                          : reinterpret_cast<CallBackRoutine>(routine_)(argument_, context);
  return result_;
}

// The thread's port writes are its session's: once the session's last close
// has ended it, none reaches a port, should the thread run on abandoned.
std::uint32_t CallBackThread::run() {
  const platform::ThreadParkZone library(false);
  const platform::PortSessionBinding session;
  started_.set();
  if ((flags_ & kTakeOverThreadLocals) != 0) takeOverThreadLocals();
  try {
    ThreadMgr::_getInstance().setThreadPrio(priority_);
  } catch (const BVC::XError&) {
    // A priority the kernel refuses leaves the thread at the one it has.
  }
  try {
    if (callback_ == 0) return exec(nullptr, kArgumentOnly);
    return serveCallBack();
  } catch (const ThreadExitRequest&) {
    return result_;  // BV_removeThread in the routine
  }
}

void CallBackThread::takeOverThreadLocals() {
  own_locals_ = readThreadLocals();
  for (std::uint32_t index = 0; index < own_locals_.size(); ++index) {
    if (own_locals_[index] == nullptr && creator_locals_[index] != nullptr) {
      platform::TlsSetValue(index, creator_locals_[index]);
    }
  }
}

// One request block and one context buffer serve every round; the kernel
// reads the previous call's result through word 3 with the next wait.
std::uint32_t CallBackThread::serveCallBack() {
  ThreadMgr& manager = ThreadMgr::_getInstance();
  alignas(std::uintptr_t) unsigned char context[kCallContextBytes] = {};
  KernelRequest request;
  request.words[1] = callback_;
  request.words[2] = reinterpret_cast<std::uintptr_t>(context);
  request.words[3] = reinterpret_cast<std::uintptr_t>(&result_);
  request.words[4] = reinterpret_cast<std::uintptr_t>(&flags_);
  for (;;) {
    if (const ErrorCode status = manager.devIoControl(request, kRequestWaitForCallBack); status != 0) {
      result_ = status;
      callback_ = 0;
      return result_;
    }
    try {
      exec(context, 0);
    } catch (const ThreadExitRequest&) {
      throw;
    } catch (...) {
      platform::RethrowThreadTermination();  // a terminate ends the thread
      result_ = kCallBackRoutineFailed;
    }
    if (released_) {
      callback_ = 0;
      return result_;
    }
  }
}

void CallBackThread::exit() {
  while (!handed_over_.load(std::memory_order_acquire)) std::this_thread::yield();
  try {
    ThreadMgr::_getInstance().retire(this);
  } catch (const BVC::XError&) {
    // Without its manager nobody deletes the object but its owner.
  }
  if ((flags_ & kTakeOverThreadLocals) != 0) writeThreadLocals(own_locals_);
  Thread::exit();
}

}  // namespace vemrel
