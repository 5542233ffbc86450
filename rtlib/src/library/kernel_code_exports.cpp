// The exports of kernel execution: preparing a routine as kernel code,
// releasing and test-running it, the table of kernel-callable functions,
// synchronous execution and the kernel's memory copy.
#include "base/api_frame.h"
#include "driver/rtx_mgr.h"
#include "vemrel/vemrel.h"

using vemrel::ErrorCode;
using vemrel::KernelRequest;
using vemrel::RtxMgr;

namespace {

// Checks the arguments of the exported calls, passes the work to the RtxMgr singleton and returns
// an error code. The bodies run as lambdas inside guardedCall and write their trace line before
// they check anything, so refused calls are traced too. Preparing a routine yields the address of
// a block, and the release and test calls take such an address. Synchronous execution and the
// memory copy use no block: they put their arguments into a KernelRequest, from word 1 on, and
// send it under a fixed request number.
constexpr const char* kSource = "rtxexp";
constexpr std::uint32_t kRequestMemCpy = 362;
constexpr std::uint32_t kRequestExecSync = 391;

std::uintptr_t wordOf(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

}  // namespace

extern "C" {

BvErrorCode BV_prepareKernelExec(void* pIP, void** ppRIP, uint32_t flags) {
  return vemrel::guardedCall("BV_prepareKernelExec", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_prepareKernelExec(pIP=%p, ppRIP=%p, flags=%08X)", pIP, ppRIP, flags);
    if (pIP == nullptr) return vemrel::badParam(1);
    // With kTestOnly set nothing is handed back, so ppRIP may be null and is left untouched;
    // without it a null ppRIP is bad parameter 2.
    const bool with_result = (flags & RtxMgr::kTestOnly) == 0;
    if (with_result && ppRIP == nullptr) return vemrel::badParam(2);
    // Cleared before the work starts, so a failure in prepareKernelExec leaves the caller null
    // instead of a stale address.
    if (with_result) *ppRIP = nullptr;
    const std::uintptr_t block = RtxMgr::_getInstance().prepareKernelExec(pIP, flags);
    if (with_result) *ppRIP = reinterpret_cast<void*>(block);
    return ErrorCode{0};
  });
}

BvErrorCode BV_endKernelExec(void* pRIP) {
  return vemrel::guardedCall("BV_endKernelExec", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_endKernelExec(pRIP=%p)", pRIP);
    RtxMgr::_getInstance().endKernelExec(wordOf(pRIP));
    return ErrorCode{0};
  });
}

BvErrorCode BV_testKernelExec(void* pRIP, void* pArgs) {
  return vemrel::guardedCall("BV_testKernelExec", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_testKernelExec(pRIP=%p, pArgs=%p)", pRIP, pArgs);
    RtxMgr::_getInstance().testKernelExec(wordOf(pRIP), pArgs);
    return ErrorCode{0};
  });
}

BvErrorCode BV_registerKernelAddress(const char* pName, void* pR3, void* pR0, uint32_t flags) {
  return vemrel::guardedCall("BV_registerKernelAddress", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_registerKernelAddress(pName=\"%s\", pR3=%p, pR0=%p, flags=%08X)",
                      pName != nullptr ? pName : "", pR3, pR0, flags);
    RtxMgr::_getInstance().registerRtxAddress(pName, wordOf(pR3), wordOf(pR0));
    return ErrorCode{0};
  });
}

BvErrorCode BV_registerRtxAddress(const char* pName, void* pR3, void* pR0, uint32_t flags) {
  // A second name for the same call: trace lines and errors appear under BV_registerKernelAddress.
  return BV_registerKernelAddress(pName, pR3, pR0, flags);
}

BvErrorCode BV_execSyncFunction(uint32_t hHandler, void* pProc, void* pArgs, uint32_t flags) {
  return vemrel::guardedCall("BV_execSyncFunction", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_execSyncFunction(hHandler=%p, pProc=%p, pArgs=%p, flags=%08X)",
                      vemrel::handleText(hHandler), pProc, pArgs, flags);
    // Only the routine is required; a zero hHandler and a null pArgs go into the request as they
    // are.
    if (pProc == nullptr) return vemrel::badParam(2);
    KernelRequest request;
    request.words[1] = hHandler;
    request.words[2] = wordOf(pProc);
    request.words[3] = wordOf(pArgs);
    request.words[4] = flags;
    RtxMgr::_getInstance().devIoControlThrow(request, kRequestExecSync);
    // Word 1 works in both directions: it carries hHandler in and the returned code out. A failure
    // of the request itself leaves through devIoControlThrow, before this line.
    return static_cast<ErrorCode>(request.words[1]);
  });
}

BvErrorCode BV_memCpy(void* pDst, const void* pSrc, uint32_t len) {
  return vemrel::guardedCall("BV_memCpy", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_memCpy(pDst=%p, pSrc=%p, len=%d)", pDst, pSrc, len);
    if (pDst == nullptr) return vemrel::badParam(1);
    if (pSrc == nullptr) return vemrel::badParam(2);
    // An empty copy is refused as bad parameter 3, not treated as a success with nothing to do.
    if (len == 0) return vemrel::badParam(3);
    KernelRequest request;
    request.words[1] = wordOf(pDst);
    request.words[2] = wordOf(pSrc);
    request.words[3] = len;
    // The request's own code is the result here; no word is read back.
    return RtxMgr::_getInstance().devIoControl(request, kRequestMemCpy);
  });
}

}  // extern "C"
