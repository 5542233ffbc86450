// The timer exports: one driver request each. Creating a timer raises the
// system's timer resolution first; creating and starting apply the delay
// rule. Starting, stopping and cancelling are kernel-callable: in kernel
// mode they reach the kernel's timers directly, with the delay as given.
#include "base/api_frame.h"
#include "base/kernel_mode.h"
#include "driver/timer_mgr.h"
#include "simkernel/sim_kernel.h"
#include "vemrel/vemrel.h"

using vemrel::ErrorCode;
using vemrel::KernelRequest;
using vemrel::TimerMgr;
using vemrel::TimerPlusMgr;

namespace {

// The exports check their arguments, pack them into the numbered words of a KernelRequest and send
// it through TimerMgr, or through TimerPlusMgr for the resolution. Requests that need only a timer
// handle share timerRequest. Results are not copied back here: the request carries the address of
// the caller's variable. Cancelling, starting, stopping and setting the resolution test for kernel
// mode first and then bypass the guard, the trace and the request.
constexpr const char* kSource = "tmrexp";

// The requests that name one timer and nothing else besides word 2.
ErrorCode timerRequest(const char* function, int line, const char* format, uint32_t hTimer, std::uint32_t number,
                       std::uintptr_t word2 = 0) {
  // The name and line come from the calling export, so the guard is told of that export and not of
  // this helper.
  return vemrel::guardedCall(function, kSource, line, [&] {
    // The format must hold exactly one %p, since the handle is the only value passed for it.
    vemrel::traceCall(0, format, vemrel::handleText(hTimer));
    if (hTimer == 0) return vemrel::badParam(1);
    KernelRequest request;
    request.words[1] = hTimer;
    // Stays 0 for requests that have no second value; only the enable request gives it a meaning.
    request.words[2] = word2;
    return TimerMgr::_getInstance().devIoControl(request, number);
  });
}

}  // namespace

extern "C" {

BvErrorCode BV_createTimer(uint32_t* phTimer, uint32_t delay, uint32_t hObject, uint32_t flags) {
  return vemrel::guardedCall("BV_createTimer", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_createTimer(phTimer=%p, delay=%d, hObject=%p, flags=%08X)", phTimer,
                      static_cast<int>(delay), vemrel::handleText(hObject), flags);
    if (phTimer == nullptr) return vemrel::badParam(1);
    *phTimer = 0;
    // The handle has already been set to 0 here, so a caller whose delay or object is refused does
    // not keep an old handle.
    if (delay == 0) return vemrel::badParam(2);
    if (hObject == 0) return vemrel::badParam(3);
    TimerMgr& timers = TimerMgr::_getInstance();
    // Placed after the checks, so a refused call leaves the resolution setting alone.
    timers.setConfig(TimerMgr::kResolutionConfig, nullptr);
    // The rule returns a delay and flags that belong together; words 2 and 4 must both come from
    // ruled, not from the arguments.
    const vemrel::TimerDelay ruled = vemrel::applyDelayRule(delay, flags);
    KernelRequest request;
    // The address of the caller's handle variable, so phTimer must stay valid until the request
    // returns.
    request.words[1] = reinterpret_cast<std::uintptr_t>(phTimer);
    request.words[2] = ruled.delay;
    request.words[3] = hObject;
    request.words[4] = ruled.flags;
    // The status is not looked at, so a failure has to leave as an exception, which guardedCall
    // turns into the answer.
    timers.devIoControlThrow(request, vemrel::kRequestCreateTimer);
    return ErrorCode{0};
  });
}

BvErrorCode BV_removeTimer(uint32_t hTimer) {
  return timerRequest("BV_removeTimer", __LINE__, "BV_removeTimer(hTimer=%p)", hTimer, vemrel::kRequestRemoveTimer);
}

BvErrorCode BV_disableTimer(uint32_t hTimer) {
  // Disabling and enabling are one request, told apart by word 2: 0 disables and 1 enables.
  return timerRequest("BV_disableTimer", __LINE__, "BV_disableTimer(hTimer=%p)", hTimer, vemrel::kRequestEnableTimer, 0);
}

BvErrorCode BV_enableTimer(uint32_t hTimer) {
  return timerRequest("BV_enableTimer", __LINE__, "BV_enableTimer(hTimer=%p)", hTimer, vemrel::kRequestEnableTimer, 1);
}

BvErrorCode BV_getTimerState(uint32_t hTimer, BvCallState* pState) {
  return vemrel::guardedCall("BV_getTimerState", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_getTimerState(hTimer=%p, pState=%p)", vemrel::handleText(hTimer), pState);
    if (hTimer == 0) return vemrel::badParam(1);
    if (pState == nullptr) return vemrel::badParam(2);
    KernelRequest request;
    request.words[1] = hTimer;
    // The state is written through this address. Nothing is preset here, so *pState keeps its old
    // content when the handle is refused.
    request.words[2] = reinterpret_cast<std::uintptr_t>(pState);
    request.words[3] = 0;
    return TimerMgr::_getInstance().devIoControl(request, vemrel::kRequestTimerState);
  });
}

BvErrorCode BV_cancelTimer(uint32_t hTimer) {
  // No check for a zero handle takes place on this path; the kernel's timers receive hTimer as it
  // is.
  if (vemrel::inKernelMode()) return vemrel::SimKernel::instance().timers().cancel(hTimer);
  return timerRequest("BV_cancelTimer", __LINE__, "BV_cancelTimer(hTimer=%p)", hTimer, vemrel::kRequestCancelTimer);
}

BvErrorCode BV_startTimer(uint32_t hTimer, uint32_t flags, uint32_t delay) {
  // The direct call takes flags before delay, while the request below has delay in word 2 and
  // flags in word 3.
  if (vemrel::inKernelMode()) return vemrel::SimKernel::instance().timers().start(hTimer, flags, delay);
  return vemrel::guardedCall("BV_startTimer", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_startTimer(hTimer=%p, flags=%08X, delay=%d)", vemrel::handleText(hTimer), flags,
                      static_cast<int>(delay));
    if (hTimer == 0) return vemrel::badParam(1);
    // Unlike in BV_createTimer, a delay of 0 is not refused here but goes through the rule like
    // other values.
    const vemrel::TimerDelay ruled = vemrel::applyDelayRule(delay, flags);
    KernelRequest request;
    request.words[1] = hTimer;
    request.words[2] = ruled.delay;
    request.words[3] = ruled.flags;
    return TimerMgr::_getInstance().devIoControl(request, vemrel::kRequestStartTimer);
  });
}

BvErrorCode BV_stopTimer(uint32_t hTimer) {
  if (vemrel::inKernelMode()) return vemrel::SimKernel::instance().timers().stop(hTimer);
  return timerRequest("BV_stopTimer", __LINE__, "BV_stopTimer(hTimer=%p)", hTimer, vemrel::kRequestStopTimer);
}

BvErrorCode BV_setTimerResolution(uint32_t resolution, uint32_t flags) {
  if (vemrel::inKernelMode()) return vemrel::SimKernel::instance().timers().setResolution(resolution, flags);
  return vemrel::guardedCall("BV_setTimerResolution", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_setTimerResolution(resolution=%d, flags=%08X)", static_cast<int>(resolution), flags);
    // Runs before the request, so that the resolution the caller asks for is the last one applied.
    TimerMgr::_getInstance().setConfig(TimerMgr::kResolutionConfig, nullptr);
    KernelRequest request;
    request.words[1] = resolution;
    request.words[2] = flags;
    // The configuration step belongs to TimerMgr, but the resolution requests go to TimerPlusMgr.
    return TimerPlusMgr::_getInstance().devIoControl(request, vemrel::kRequestSetTimerResolution);
  });
}

BvErrorCode BV_getTimerResolution(uint32_t* pResolution, uint32_t flags) {
  return vemrel::guardedCall("BV_getTimerResolution", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_getTimerResolution(pResolution=%p, flags=%08X)", pResolution, flags);
    if (pResolution == nullptr) return vemrel::badParam(1);
    *pResolution = 0;
    // The result was set to 0 just before, so a request that fails without writing leaves 0 and
    // not a stale value.
    KernelRequest request;
    request.words[1] = reinterpret_cast<std::uintptr_t>(pResolution);
    request.words[2] = flags;
    return TimerPlusMgr::_getInstance().devIoControl(request, vemrel::kRequestGetTimerResolution);
  });
}

}  // extern "C"
