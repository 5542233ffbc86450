// The event exports and BV_postMessage. The set, reset, pulse and post
// functions are kernel-callable: in kernel mode they reach the kernel's own
// side directly.
#include <cstring>

#include "base/api_frame.h"
#include "base/kernel_mode.h"
#include "driver/event_mgr.h"
#include "platform/window_messages.h"
#include "platform/windows_errors.h"
#include "simkernel/sim_kernel.h"
#include "vemrel/vemrel.h"

using vemrel::ErrorCode;
using vemrel::KernelRequest;
using vemrel::OldEventMgr;

namespace {

constexpr const char* kSource = "evtexp";
// Counted without the NUL: a name of 63 characters passes, one of 64 is refused.
constexpr std::size_t kMaxEventName = 63;
// Stands for state 0 when BV_getEventState has no pState to write to.
constexpr ErrorCode kEventNotSignalled = 0x17090000;
constexpr ErrorCode kPostMessageFailed = 0x17040000;

// One request on an event handle: null is refused, the driver's status returned.
ErrorCode eventRequest(const char* function, int line, const char* format, uint32_t hEvent, std::uint32_t number) {
  return vemrel::guardedCall(function, kSource, line, [&] {
    // The format has to contain exactly one conversion, for the handle, because nothing else is
    // passed.
    vemrel::traceCall(0, format, vemrel::handleText(hEvent));
    if (hEvent == 0) return vemrel::badParam(1);
    KernelRequest request;
    request.words[1] = hEvent;
    return OldEventMgr::_getInstance().devIoControl(request, number);
  });
}

}  // namespace

extern "C" {

BvErrorCode BV_createEvent(uint32_t* phEvent, const char* pName, uint32_t flags) {
  return vemrel::guardedCall("BV_createEvent", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_createEvent(phEvent=%p, pName=\"%s\", flags=%08X)", phEvent,
                      pName != nullptr ? pName : "", flags);
    // The handle is cleared right after this check, so a failure further down leaves 0 in it and
    // not an old value.
    if (phEvent == nullptr) return vemrel::badParam(1);
    *phEvent = 0;
    // A null name skips the length test and is sent as null.
    if (pName != nullptr && std::strlen(pName) > kMaxEventName) return vemrel::badParam(2);
    KernelRequest request;
    request.words[1] = reinterpret_cast<std::uintptr_t>(pName);
    // Any flag besides the no-trace bit turns this word into 1: flags of 4 give 1, the no-trace
    // bit alone gives 0.
    request.words[2] = (flags & ~vemrel::kNoTraceFlag) != 0 ? 1 : 0;
    // words[1] carries the name in and the handle out, so it can be read as a handle only after
    // this call.
    OldEventMgr::_getInstance().devIoControlThrow(request, vemrel::kRequestCreateEvent);
    *phEvent = static_cast<uint32_t>(request.words[1]);
    return ErrorCode{0};
  });
}

BvErrorCode BV_closeEvent(uint32_t hEvent) {
  return eventRequest("BV_closeEvent", __LINE__, "BV_closeEvent(hEvent=%p)", hEvent, vemrel::kRequestCloseEvent);
}

BvErrorCode BV_setEvent(uint32_t hEvent) {
  // In kernel mode the handle goes straight to the kernel's event object, without the null check,
  // trace line and guarded frame of eventRequest. Reset and pulse branch the same way.
  if (vemrel::inKernelMode()) return vemrel::SimKernel::instance().events().setEvent(hEvent);
  return eventRequest("BV_setEvent", __LINE__, "BV_setEvent(hEvent=%p)", hEvent, vemrel::kRequestSetEvent);
}

BvErrorCode BV_resetEvent(uint32_t hEvent) {
  if (vemrel::inKernelMode()) return vemrel::SimKernel::instance().events().resetEvent(hEvent);
  return eventRequest("BV_resetEvent", __LINE__, "BV_resetEvent(hEvent=%p)", hEvent, vemrel::kRequestResetEvent);
}

BvErrorCode BV_pulseEvent(uint32_t hEvent) {
  if (vemrel::inKernelMode()) return vemrel::SimKernel::instance().events().pulseEvent(hEvent);
  return eventRequest("BV_pulseEvent", __LINE__, "BV_pulseEvent(hEvent=%p)", hEvent, vemrel::kRequestPulseEvent);
}

BvErrorCode BV_waitForEvent(uint32_t hEvent, uint32_t flags, int32_t timeOut) {
  return vemrel::guardedCall("BV_waitForEvent", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_waitForEvent(hEvent=%p, flags=%08X, timeOut=%d)", vemrel::handleText(hEvent), flags, timeOut);
    if (hEvent == 0) return vemrel::badParam(1);
    KernelRequest request;
    request.words[1] = hEvent;
    // The cast keeps the time-out to 32 bits, so -1 is sent as 0xFFFFFFFF without sign extension
    // into a wider word. The flags are not sent; they matter for the trace alone.
    request.words[2] = static_cast<std::uint32_t>(timeOut);
    OldEventMgr::_getInstance().devIoControlThrow(request, vemrel::kRequestWaitForEvent);
    // The outcome of the wait comes back in words[1], where the handle went in, and becomes the
    // export's result.
    return static_cast<ErrorCode>(request.words[1]);
  });
}

BvErrorCode BV_getEventState(uint32_t hEvent, uint32_t* pState) {
  return vemrel::guardedCall("BV_getEventState", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_getEventState(hEvent=%p, pState=%p)", vemrel::handleText(hEvent), pState);
    if (hEvent == 0) return vemrel::badParam(1);
    KernelRequest request;
    request.words[1] = hEvent;
    OldEventMgr::_getInstance().devIoControlThrow(request, vemrel::kRequestEventState);
    const auto state = static_cast<std::uint32_t>(request.words[1]);
    // There are two ways to report. With pState the state is written as 0 or 1 and the result is
    // 0. Without it the result itself carries the state: a nonzero state is returned as it is, and
    // state 0 becomes 0x17090000, so this form does not return 0.
    if (pState != nullptr) {
      *pState = state != 0 ? 1 : 0;
      return ErrorCode{0};
    }
    return state != 0 ? state : kEventNotSignalled;
  });
}

BvErrorCode BV_postMessage(uint32_t hWnd, uint32_t msg, uint32_t wP, uint32_t lP) {
  if (vemrel::inKernelMode()) return vemrel::SimKernel::instance().events().postToRing(hWnd, msg, wP, lP);
  // The trace line comes before the post, so that no other call stands between a failed post and
  // LastError.
  vemrel::traceCall(0, "BV_postMessage(hWnd=%p, msg=%d, wP=%08X, lP=%08X)", vemrel::handleText(hWnd), msg, wP, lP);
  if (platform::PostWindowMessage({hWnd, msg, wP, lP})) return 0;
  // The mask keeps the low 16 bits and the top two bits of the system error and clears the rest to
  // make room for the base code. Error 5 becomes 0x17040005.
  return (platform::LastError() & 0xC000FFFFu) | kPostMessageFailed;
}

}  // extern "C"
