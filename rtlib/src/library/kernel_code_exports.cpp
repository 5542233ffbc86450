// Preparing routines for kernel mode. Kernel-mode routines of this build
// are native functions of the caller, which the simulated kernel calls
// where they are: the prepared routine is the routine itself.
#include "base/api_frame.h"
#include "driver/event_mgr.h"
#include "library/service_managers.h"
#include "vemrel/vemrel.h"

using vemrel::ErrorCode;

namespace {

constexpr const char* kSource = "rtxexp";
constexpr uint32_t kNoResult = 0x10000;

}  // namespace

extern "C" {

BvErrorCode BV_prepareKernelExec(void* pIP, void** ppRIP, uint32_t flags) {
  return vemrel::guardedCall("BV_prepareKernelExec", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_prepareKernelExec(pIP=%p, ppRIP=%p, flags=%08X)", pIP, ppRIP, flags);
    if (pIP == nullptr) return vemrel::badParam(1);
    const bool with_result = (flags & kNoResult) == 0;
    if (with_result && ppRIP == nullptr) return vemrel::badParam(2);
    if (with_result) *ppRIP = nullptr;
    vemrel::RtxMgr& manager = vemrel::RtxMgr::_getInstance();
    // Kernel code may post window messages from now on.
    if (auto* events = dynamic_cast<vemrel::OldEventMgr*>(manager.findManager(vemrel::OldEventMgr::kName))) {
      events->startWatcher();
    }
    if (with_result) *ppRIP = pIP;
    return ErrorCode{0};
  });
}

}  // extern "C"
