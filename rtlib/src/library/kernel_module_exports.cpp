// The exports of kernel modules and of the quiet section.
#include "base/api_frame.h"
#include "driver/krnl_exe_file.h"
#include "driver/quiet_section.h"
#include "driver/rtx_mgr.h"
#include "driver/rtx_plus_mgr.h"
#include "vemrel/vemrel.h"

using vemrel::ErrorCode;
using vemrel::KrnlExeFile;
using vemrel::RtxPlusMgr;

namespace {

// Loads kernel modules, finds and runs their routines by name, and binds such a routine to a
// callback. Loading creates a KrnlExeFile and gives out its handle; the later calls turn that
// handle back into the object through findExeFile of the RtxPlusMgr singleton. Freeing deletes the
// object, so the handle is dead from then on. The two quiet-section calls stand apart and work on
// the RtxMgr singleton instead.
constexpr const char* kSource = "rtxplusmgr";
constexpr std::uint32_t kInitFlag = KrnlExeFile::kArgsOnly;
// The address is kernel code already; the callback writes no trace line.
constexpr std::uint32_t kKernelCallBackFlags = 0x500000;
// Reported when the lookup for a callback gives address 0.
constexpr ErrorCode kNoSuchFunction = vemrel::libraryError(0x05);

// The trace formats print names with %s, which needs a real string, so null becomes an empty one.
const char* textOf(const char* text) { return text != nullptr ? text : ""; }
std::uintptr_t wordOf(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

}  // namespace

extern "C" {

BvErrorCode BV_loadKernel(void** phKernel, const char* pDllName, const char* pInit, void* pArgs, uint32_t flags) {
  return vemrel::guardedCall("BV_loadKernel", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_loadKernel(phKernel=%p, pDllName=\"%s\", pInit=\"%s\", pArgs=%p, flags=%08X)",
                      phKernel, textOf(pDllName), textOf(pInit), pArgs, flags);
    if (phKernel == nullptr) return vemrel::badParam(1);
    *phKernel = nullptr;
    // The handle is already null here, so a missing name or a constructor that throws leaves the
    // caller nothing to free.
    if (pDllName == nullptr) return vemrel::badParam(2);
    // The object outlives this call and is released by BV_freeKernel, which finds it again by its
    // handle.
    auto* module = new KrnlExeFile(RtxPlusMgr::_getInstance(), pDllName, flags);
    // The handle is the caller's also when the init routine fails.
    *phKernel = reinterpret_cast<void*>(module->handle());
    // A null and an empty init name both mean loading only: the call succeeds without running a
    // routine.
    if (pInit == nullptr || *pInit == '\0') return ErrorCode{0};
    // The init routine's code becomes the result of the load. After an error the caller therefore
    // has to look at *phKernel: non-null means the module is loaded and still has to be freed.
    return module->exec(pInit, pArgs, nullptr, flags | kInitFlag);
  });
}

BvErrorCode BV_freeKernel(void* hKernel) {
  return vemrel::guardedCall("BV_freeKernel", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_freeKernel(hKernel=%p)", hKernel);
    // The lookup returns a reference, so there is no null to test; the object deleted is the one
    // BV_loadKernel made with new.
    delete &RtxPlusMgr::_getInstance().findExeFile(wordOf(hKernel));
    return ErrorCode{0};
  });
}

BvErrorCode BV_execKernelFunction(void* hKernel, const char* pName, void* pArgs, void* pContext, uint32_t flags) {
  return vemrel::guardedCall("BV_execKernelFunction", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_execKernelFunction(hKernel=%p, pName=\"%s\", pArgs=%p, pContext=%p, flags=%08X)",
                      hKernel, textOf(pName), pArgs, pContext, flags);
    if (hKernel == nullptr) return vemrel::badParam(1);
    if (pName == nullptr) return vemrel::badParam(2);
    // Only a null name is refused above; an empty one goes on to exec, while
    // BV_createKernelCallBack rejects both.
    return RtxPlusMgr::_getInstance().findExeFile(wordOf(hKernel)).exec(pName, pArgs, pContext, flags);
  });
}

BvErrorCode BV_createKernelCallBack(uint32_t* phCallBack, void* hKernel, const char* pName, void* pArgs,
                                   uint32_t flags, uint32_t prio) {
  return vemrel::guardedCall("BV_createKernelCallBack", kSource, __LINE__, [&] {
    vemrel::traceCall(flags,
                      "BV_createKernelCallBack(phCallBack=%p, hKernel=%p, pName=\"%s\", pArgs=%p, flags=%08X, prio=%d)",
                      phCallBack, hKernel, textOf(pName), pArgs, flags, prio);
    if (phCallBack == nullptr) return vemrel::badParam(1);
    *phCallBack = 0;
    if (hKernel == nullptr) return vemrel::badParam(2);
    if (pName == nullptr || *pName == '\0') return vemrel::badParam(3);
    KrnlExeFile& module = RtxPlusMgr::_getInstance().findExeFile(wordOf(hKernel));
    const std::uintptr_t address = module.getFunction(pName, flags);
    // Tested before the kind of module, so an unknown name in an image module is reported as a
    // missing function and not as one that cannot be executed.
    if (address == 0) return kNoSuchFunction;
    // An image's IA-32 routine would be called as native code.
    if (module.isImageModule()) return vemrel::BVERROR_CANNOT_EXECUTE_RTX_CALL;
    // The caller's flags are kept and the two kernel bits added, so 0x1 goes on as 0x500001.
    // BV_createCallBack fills *phCallBack and its code is the result.
    return BV_createCallBack(phCallBack, reinterpret_cast<void*>(address), pArgs, flags | kKernelCallBackFlags, prio);
  });
}

BvErrorCode BV_getKernelFunction(void* hKernel, const char* pName, void** ppRIP, uint32_t flags) {
  return vemrel::guardedCall("BV_getKernelFunction", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_getKernelFunction(hKernel=%p, pName=\"%s\", ppRIP=%p, flags=%08X)", hKernel,
                      textOf(pName), ppRIP, flags);
    if (hKernel == nullptr) return vemrel::badParam(1);
    if (pName == nullptr) return vemrel::badParam(2);
    if (ppRIP == nullptr) return vemrel::badParam(3);
    *ppRIP = nullptr;
    *ppRIP = reinterpret_cast<void*>(RtxPlusMgr::_getInstance().findExeFile(wordOf(hKernel)).getFunction(pName, flags));
    // A lookup that gives 0 also ends here with success, so callers have to test *ppRIP for null.
    return ErrorCode{0};
  });
}

BvErrorCode BV_enterQuietSection(uint32_t value) {
  return vemrel::guardedCall("BV_enterQuietSection", kSource, __LINE__,
                             [&] { return vemrel::enterQuietSection(vemrel::RtxMgr::_getInstance(), value); });
}

// The argument has no effect; the release needs only the manager.
BvErrorCode BV_releaseQuietSection(uint32_t /*value*/) {
  return vemrel::guardedCall("BV_releaseQuietSection", kSource, __LINE__,
                             [&] { return vemrel::releaseQuietSection(vemrel::RtxMgr::_getInstance()); });
}

}  // extern "C"
