// The thread exports: real-time priorities and plain threads of the library.
#include "base/api_frame.h"
#include "driver/callback_thread.h"
#include "driver/thread_mgr.h"
#include "platform/system_thread.h"
#include "vemrel/vemrel.h"

using vemrel::ErrorCode;
using vemrel::ThreadMgr;

namespace {

constexpr const char* kSource = "threxp";
constexpr std::uint32_t kPlainThreadPriority = 15;

// *phThread gets a handle of its own to the thread, which the caller closes;
// the thread keeps its handle so that it is still there when the thread has
// ended before the handle is taken.
ErrorCode createThread(void* pProc, void* pArgs, uint32_t* phThread, std::uint32_t flags) {
  if (pProc == nullptr) return vemrel::badParam(1);
  if (phThread != nullptr) flags |= vemrel::kKeepThreadHandle;
  auto* thread = new vemrel::CallBackThread(pProc, pArgs, flags, kPlainThreadPriority, 0);
  if (phThread != nullptr) *phThread = platform::OpenThreadHandle(thread->handle());
  thread->handOver();
  return ErrorCode{0};
}

}  // namespace

extern "C" {

BvErrorCode BV_setThreadPrio(uint32_t prio) {
  return vemrel::guardedCall("BV_setThreadPrio", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_setThreadPrio(prio=%d)", prio);
    ThreadMgr::_getInstance().setThreadPrio(prio);
    return ErrorCode{0};
  });
}

BvErrorCode BV_getThreadPrio(uint32_t* pPrio) {
  return vemrel::guardedCall("BV_getThreadPrio", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_getThreadPrio(pPrio=%p)", pPrio);
    if (pPrio == nullptr) return vemrel::badParam(1);
    *pPrio = ThreadMgr::_getInstance().getThreadPrio();
    return ErrorCode{0};
  });
}

BvErrorCode BV_removeThread(void) {
  return vemrel::guardedCall("BV_removeThread", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_removeThread()");
    ThreadMgr::_getInstance().findThread(platform::CurrentThreadId());
    throw vemrel::ThreadExitRequest{};
    return ErrorCode{0};
  });
}

BvErrorCode BV_createThread(void* pProc, void* pArgs, uint32_t* phThread) {
  return vemrel::guardedCall("BV_createThread", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_createThread(pProc=%p, pArgs=%p, phThread=%p)", pProc, pArgs, phThread);
    return createThread(pProc, pArgs, phThread, vemrel::kArgumentOnly);
  });
}

BvErrorCode BV_createThreadEx(void* pProc, void* pArgs, uint32_t* phThread) {
  return vemrel::guardedCall("BV_createThreadEx", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_createThreadEx(pProc=%p, pArgs=%p, phThread=%p)", pProc, pArgs, phThread);
    return createThread(pProc, pArgs, phThread, vemrel::kArgumentOnly | vemrel::kTakeOverThreadLocals);
  });
}

}  // extern "C"
