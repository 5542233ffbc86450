// The interrupt functions on InterruptMgr's requests.
#include "library/interrupt_functions.h"

#include "base/api_frame.h"
#include "driver/interrupt_mgr.h"

using vemrel::ErrorCode;
using vemrel::InterruptMgr;
using vemrel::KernelRequest;

namespace {

constexpr const char* kSource = "interruptmgr";
// An exclusive limit: 0 to 255 are accepted.
constexpr uint32_t kIrqLimit = 256;

// The requests that name one interrupt and nothing else besides word 2;
// their status is the result.
ErrorCode interruptRequest(const char* function, int line, const char* format, std::uint32_t hInterrupt,
                           std::uint32_t number, std::uintptr_t word2 = 0) {
  return vemrel::guardedCall(function, kSource, line, [&] {
    vemrel::traceCall(0, format, vemrel::handleText(hInterrupt));
    // Handle 0 is refused before any request is built, so the four exports that use this helper
    // need no check of their own.
    if (hInterrupt == 0) return vemrel::badParam(1);
    KernelRequest request;
    request.words[1] = hInterrupt;
    // The enable and disable exports set word 2; remove and simulate leave it at the default 0.
    request.words[2] = word2;
    return InterruptMgr::_getInstance().devIoControl(request, number);
  });
}

}  // namespace

extern "C" {

BvErrorCode BV_createInterrupt(uint32_t* phInterrupt, uint32_t irq, uint32_t hObject, uint32_t flags) {
  return vemrel::guardedCall("BV_createInterrupt", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_createInterrupt(phInterrupt=%p, irq=%d, hObject=%p, flags=%08X)", phInterrupt, irq,
                      vemrel::handleText(hObject), flags);
    // The handle is zeroed once the pointer is known to be usable, before the other checks, so
    // each later failure leaves 0 in it.
    if (phInterrupt == nullptr) return vemrel::badParam(1);
    *phInterrupt = 0;
    if (irq >= kIrqLimit) return vemrel::badParam(2);
    if (hObject == 0) return vemrel::badParam(3);
    // The record lives in this body's frame and its address goes into the request, so it has to
    // outlast the call below. The flags passed on are those buildInterruptRecord returned, not the
    // caller's.
    vemrel::InterruptRequest made = vemrel::buildInterruptRecord(irq, flags);
    // This runs a second guarded call inside the first, with its own trace line and checks. Its
    // status is returned unchanged.
    return BV_createDeviceInterrupt(phInterrupt, &made.record, hObject, made.flags);
  });
}

BvErrorCode BV_createDeviceInterrupt(uint32_t* phInterrupt, void* pInfo, uint32_t hObject, uint32_t flags) {
  return vemrel::guardedCall("BV_createDeviceInterrupt", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_createDeviceInterrupt(phInterrupt=%p, pInfo=%p, hObject=%p, flags=%08X)",
                      phInterrupt, pInfo, vemrel::handleText(hObject), flags);
    // These checks repeat those of BV_createInterrupt because this export can also be called
    // directly, with a pInfo of the caller's own.
    if (phInterrupt == nullptr) return vemrel::badParam(1);
    *phInterrupt = 0;
    if (pInfo == nullptr) return vemrel::badParam(2);
    if (hObject == 0) return vemrel::badParam(3);
    KernelRequest request;
    request.words[1] = reinterpret_cast<std::uintptr_t>(pInfo);
    request.words[2] = hObject;
    request.words[3] = flags;
    // words[1] holds the address of pInfo on the way in and the new handle on the way out, so the
    // handle is read after the request.
    InterruptMgr::_getInstance().devIoControlThrow(request, vemrel::kRequestCreateInterrupt);
    *phInterrupt = static_cast<uint32_t>(request.words[1]);
    return ErrorCode{0};
  });
}

BvErrorCode BV_removeInterrupt(uint32_t hInterrupt) {
  return interruptRequest("BV_removeInterrupt", __LINE__, "BV_removeInterrupt(hInterrupt=%p)", hInterrupt,
                          vemrel::kRequestRemoveInterrupt);
}

BvErrorCode BV_simulateInterrupt(uint32_t hInterrupt) {
  return interruptRequest("BV_simulateInterrupt", __LINE__, "BV_simulateInterrupt(hInterrupt=%p)", hInterrupt,
                          vemrel::kRequestSimulateInterrupt);
}

BvErrorCode BV_disableInterrupt(uint32_t hInterrupt) {
  // Disabling uses the same request as enabling; word 2 alone tells them apart, 0 here and 1 in
  // BV_enableInterrupt. The 0 is spelled out although it is the default.
  return interruptRequest("BV_disableInterrupt", __LINE__, "BV_disableInterrupt(hInterrupt=%p)", hInterrupt,
                          vemrel::kRequestEnableInterrupt, 0);
}

BvErrorCode BV_enableInterrupt(uint32_t hInterrupt) {
  return interruptRequest("BV_enableInterrupt", __LINE__, "BV_enableInterrupt(hInterrupt=%p)", hInterrupt,
                          vemrel::kRequestEnableInterrupt, 1);
}

BvErrorCode BV_getInterruptState(uint32_t hInterrupt, uint32_t* pState) {
  return vemrel::guardedCall("BV_getInterruptState", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_getInterruptState(hInterrupt=%p, pState=%p)", vemrel::handleText(hInterrupt), pState);
    if (hInterrupt == 0) return vemrel::badParam(1);
    if (pState == nullptr) return vemrel::badParam(2);
    KernelRequest request;
    request.words[1] = hInterrupt;
    // The address of pState is sent along, and no word is read back after the request. The return
    // value is the request's status, not the state, and for that reason a null pState is refused.
    request.words[2] = reinterpret_cast<std::uintptr_t>(pState);
    return InterruptMgr::_getInstance().devIoControl(request, vemrel::kRequestInterruptState);
  });
}

}  // extern "C"
