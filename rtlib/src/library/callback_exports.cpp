// The callback exports: kernel-mode callbacks (flag 0x4) run in the kernel
// with their argument translated to the kernel view of a shared block;
// user-mode callbacks get a thread of the library that serves them.
#include "base/api_frame.h"
#include "driver/callback_thread.h"
#include "driver/event_mgr.h"
#include "driver/shared_mem_mgr.h"
#include "driver/thread_mgr.h"
#include "driver/user_quick_mutex.h"
#include "library/service_managers.h"
#include "vemrel/vemrel.h"

using vemrel::CallBackMgr;
using vemrel::ErrorCode;
using vemrel::KernelRequest;

namespace {

// Creates, removes, triggers and queries callbacks by sending numbered requests to the kernel
// through CallBackMgr. Creation sends the procedure and argument and gets back a handle, which the
// other exports put in words[1] of their requests. A kernel-mode callback has its procedure and
// argument converted first; a user-mode one gets a CallBackThread afterwards. Exec and signal
// share triggerCallBack, which runs the call on that thread when the kernel leaves it to this
// side. The exports except BV_createCallBackEx, which calls BV_createCallBack, run their bodies
// inside guardedCall.
constexpr const char* kSource = "cbkexp";
constexpr uint32_t kKernelMode = 0x4;
// Has an effect here only together with kKernelMode: pProc then goes to the kernel as given,
// without BV_prepareKernelExec.
constexpr uint32_t kAlreadyKernelCode = 0x100000;
constexpr uint32_t kLocalExec = 0x800000;
constexpr uint32_t kMaxPriority = 31;
constexpr std::uint32_t kRequestCreateCallBack = 416;
constexpr std::uint32_t kRequestExecCallBack = 419;
constexpr std::uint32_t kRequestCallState = 420;
constexpr std::uint32_t kRequestSignalObject = 421;

// A user address inside a shared block becomes the kernel address of the same byte.
void* kernelArgument(CallBackMgr& manager, void* pArgs) {
  auto address = reinterpret_cast<std::uintptr_t>(pArgs);
  if (!vemrel::inApplicationRange(address)) return pArgs;
  if (auto* blocks = dynamic_cast<vemrel::SharedMemMgr*>(manager.findManager(vemrel::SharedMemMgr::kName))) {
    // Input and output are the same variable, so the address is replaced in place. Without a
    // SharedMemMgr the argument is returned unchanged.
    blocks->translate(&address, &address);
  }
  return reinterpret_cast<void*>(address);
}

void startWatcher(CallBackMgr& manager) {
  // The cast gives null when the manager is absent or of another type, and the call then does
  // nothing.
  if (auto* events = dynamic_cast<vemrel::OldEventMgr*>(manager.findManager(vemrel::OldEventMgr::kName))) {
    events->startWatcher();
  }
}

// Exec and signal: the kernel delivers the call, or asks for it here.
ErrorCode triggerCallBack(uint32_t hCallBack, void* pContext, uint32_t flags, std::uint32_t number) {
  if (hCallBack == 0) return vemrel::badParam(1);
  KernelRequest request;
  request.words[1] = hCallBack;
  request.words[2] = reinterpret_cast<std::uintptr_t>(pContext);
  // Only exec adds the local bit: flags 0x1 go out as 0x800001 for an exec and as 0x1 for a
  // signal.
  request.words[3] = number == kRequestExecCallBack ? flags | kLocalExec : flags;
  CallBackMgr::_getInstance().devIoControlThrow(request, number);
  // words[1] went in as the non-zero handle, so a zero here was written by the request and means
  // that nothing is left to do on this side.
  if (request.words[1] == 0) return ErrorCode{0};
  // The thread gets the caller's flags, without kLocalExec.
  return vemrel::ThreadMgr::_getInstance().findCallBackThread(hCallBack)->exec(pContext, flags);
}

}  // namespace

extern "C" {

BvErrorCode BV_createCallBack(uint32_t* phCallBack, void* pProc, void* pArgs, uint32_t flags, uint32_t prio) {
  return vemrel::guardedCall("BV_createCallBack", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_createCallBack(phCallBack=%p, pProc=%p, pArgs=%p, flags=%08X, prio=%d)", phCallBack,
                      pProc, pArgs, flags, prio);
    // The number given to badParam is the argument's position, counted from 1. This check has to
    // precede the write below, which clears the handle so that later failures leave 0 in it.
    if (phCallBack == nullptr) return vemrel::badParam(1);
    *phCallBack = 0;
    if (pProc == nullptr) return vemrel::badParam(2);
    // Priorities 0 to 31 pass and 32 is refused, for kernel-mode callbacks too, although only the
    // thread below uses the value.
    if (prio > kMaxPriority) return vemrel::badParam(5);
    CallBackMgr& manager = CallBackMgr::_getInstance();
    const bool kernel_mode = (flags & kKernelMode) != 0;
    if (kernel_mode && (flags & kAlreadyKernelCode) == 0) {
      // pProc is both input and output: from here on it holds the prepared address, which the
      // create request sends. The added flag keeps this inner call out of the trace.
      if (const ErrorCode status = BV_prepareKernelExec(pProc, &pProc, flags | vemrel::kNoTraceFlag); status != 0) {
        return status;
      }
    }
    if (kernel_mode) {
      startWatcher(manager);
      // Has to come before the request is filled, since words[2] takes pArgs by value.
      pArgs = kernelArgument(manager, pArgs);
    }
    KernelRequest request;
    request.words[1] = reinterpret_cast<std::uintptr_t>(pProc);
    request.words[2] = reinterpret_cast<std::uintptr_t>(pArgs);
    request.words[3] = flags;
    // Throws on failure, so the handle is read only after a successful request. words[1] carries
    // the procedure in and the new handle out.
    manager.devIoControlThrow(request, kRequestCreateCallBack);
    *phCallBack = static_cast<uint32_t>(request.words[1]);
    // The kernel runs these callbacks itself, so no thread is made.
    if (kernel_mode) return ErrorCode{0};
    try {
      (new vemrel::CallBackThread(pProc, pArgs, flags, prio, *phCallBack))->handOver();
    } catch (const BVC::XError&) {
      // A callback without its thread would never be served: it goes again.
      BV_removeCallBack(*phCallBack);
      *phCallBack = 0;
      // The removal's result is ignored so that the caller gets the thread's error, not the one
      // from cleaning up.
      throw;
    }
    return ErrorCode{0};
  });
}

BvErrorCode BV_createCallBackEx(uint32_t* phCallBack, void* pProc, void* pArgs, uint32_t flags, uint32_t prio) {
  vemrel::traceCall(0, "BV_createCallBackEx(phCallBack=%p, pProc=%p, pArgs=%p, flags=%08X, prio=%d)", phCallBack, pProc,
                    pArgs, flags, prio);
  // The call has been traced above under its own name; the extra flag keeps BV_createCallBack from
  // tracing it again.
  return BV_createCallBack(phCallBack, pProc, pArgs, flags | vemrel::kNoTraceFlag, prio);
}

BvErrorCode BV_removeCallBack(uint32_t hCallBack) {
  return vemrel::guardedCall("BV_removeCallBack", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_removeCallBack(hCallBack=%p)", vemrel::handleText(hCallBack));
    if (hCallBack == 0) return vemrel::badParam(1);
    KernelRequest request;
    request.words[1] = hCallBack;
    // Uses the variant that returns its error code, which becomes the export's result.
    return CallBackMgr::_getInstance().devIoControl(request, vemrel::kRequestRemoveCallBack);
  });
}

BvErrorCode BV_execCallBack(uint32_t hCallBack, void* pContext, uint32_t flags) {
  return vemrel::guardedCall("BV_execCallBack", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_execCallBack(hCallBack=%p, pContext=%p, flags=%08X)", vemrel::handleText(hCallBack), pContext,
                      flags);
    // The handle is checked for 0 inside triggerCallBack, after the trace, so a refused call still
    // shows up there.
    return triggerCallBack(hCallBack, pContext, flags, kRequestExecCallBack);
  });
}

BvErrorCode BV_signalObject(uint32_t hCallBack, void* pContext, uint32_t flags) {
  return vemrel::guardedCall("BV_signalObject", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_signalObject(hCallBack=%p, pContext=%p, flags=%08X)", vemrel::handleText(hCallBack), pContext,
                      flags);
    // Differs from BV_execCallBack in the request number and in leaving kLocalExec out; a call the
    // kernel hands back runs on the callback's thread in the same way.
    return triggerCallBack(hCallBack, pContext, flags, kRequestSignalObject);
  });
}

BvErrorCode BV_getCallState(uint32_t hCallBack, BvCallState* pState) {
  return vemrel::guardedCall("BV_getCallState", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_getCallState(hCallBack=%p, pState=%p)", vemrel::handleText(hCallBack), pState);
    if (hCallBack == 0) return vemrel::badParam(1);
    if (pState == nullptr) return vemrel::badParam(2);
    KernelRequest request;
    request.words[1] = hCallBack;
    // The request carries the caller's pointer itself, not a copy of the structure, so pState must
    // stay valid until the call returns.
    request.words[2] = reinterpret_cast<std::uintptr_t>(pState);
    return CallBackMgr::_getInstance().devIoControl(request, kRequestCallState);
  });
}

}  // extern "C"
