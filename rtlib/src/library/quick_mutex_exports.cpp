// The quick-mutex exports: user-mode mutexes of the process (flag 0x80) and
// kernel mutexes of the driver. Request and release are kernel-callable:
// in kernel mode they serve kernel mutexes, in user mode user-mode ones only.
#include "base/api_frame.h"
#include "base/kernel_mode.h"
#include "driver/event_mgr.h"
#include "driver/user_quick_mutex.h"
#include "simkernel/sim_kernel.h"
#include "vemrel/vemrel.h"

using vemrel::ErrorCode;
using vemrel::KernelRequest;
using vemrel::UserQuickMutex;

namespace {

// Creates, removes, takes and gives back quick mutexes of two kinds. A user-mode handle is the
// address of a UserQuickMutex, whose section does the locking; a kernel handle comes from the
// driver in answer to a request. Removal tells them apart by whether the handle lies in the
// application address range. Request and release go by the caller's mode instead: kernel mode
// turns straight to the simulated kernel, and user mode accepts user-mode mutexes only.
constexpr const char* kSource = "qmxexp";
constexpr uint32_t kUserMode = 0x80;
constexpr uint32_t kKernelMode = 0x4;
constexpr int32_t kMaxLevel = 3;

// The user-mode mutex of a handle: null is a bad parameter, any other handle
// that is not a mutex of this process an invalid handle.
ErrorCode userMutexOf(uintptr_t hMutex, UserQuickMutex*& mutex) {
  if (hMutex == 0) return vemrel::badParam(1);
  // The range is tested first, so a kernel handle never reaches find; it ends as an invalid
  // handle, as does an unknown address within the range.
  mutex = vemrel::inApplicationRange(hMutex) ? UserQuickMutex::find(hMutex) : nullptr;
  return mutex != nullptr ? ErrorCode{0} : vemrel::kInvalidHandle;
}

}  // namespace

extern "C" {

BvErrorCode BV_createQuickMutex(uintptr_t* phMutex, int32_t level, uint32_t flags) {
  return vemrel::guardedCall("BV_createQuickMutex", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_createQuickMutex(phMutex=%p, level=%d, flags=%08X)", phMutex, level, flags);
    if (phMutex == nullptr) return vemrel::badParam(1);
    *phMutex = 0;
    // Level 3 is the highest accepted; 4 is bad parameter 2. The check applies to user-mode
    // mutexes too, although their creation does not use the level.
    if (level > kMaxLevel) return vemrel::badParam(2);
    if ((flags & (kUserMode | kKernelMode)) == 0) return vemrel::badParam(3);
    // User mode wins when both bits are set: 0x84 creates a user-mode mutex and sends nothing to
    // the driver.
    if ((flags & kUserMode) != 0) {
      *phMutex = reinterpret_cast<uintptr_t>(UserQuickMutex::create());
      return ErrorCode{0};
    }
    KernelRequest request;
    request.words[1] = static_cast<std::uint32_t>(level);
    request.words[2] = flags;
    // A failure throws, which leaves *phMutex at the 0 stored above. On success word 1, which
    // carried the level in, holds the new handle.
    vemrel::OldEventMgr::_getInstance().devIoControlThrow(request, vemrel::kRequestCreateKernelMutex);
    *phMutex = request.words[1];
    return ErrorCode{0};
  });
}

BvErrorCode BV_removeQuickMutex(uintptr_t hMutex) {
  return vemrel::guardedCall("BV_removeQuickMutex", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_removeQuickMutex(hMutex=%p)", vemrel::handleText(hMutex));
    if (hMutex == 0) return vemrel::badParam(1);
    if (vemrel::inApplicationRange(hMutex)) {
      UserQuickMutex* mutex = UserQuickMutex::find(hMutex);
      // The lookup has to come before remove, so that an address which is no mutex of this process
      // is not treated as one.
      if (mutex == nullptr) return vemrel::kInvalidHandle;
      UserQuickMutex::remove(mutex);
      return ErrorCode{0};
    }
    KernelRequest request;
    request.words[1] = hMutex;
    // The driver judges the kernel handle, and its code is returned, not thrown.
    return vemrel::OldEventMgr::_getInstance().devIoControl(request, vemrel::kRequestRemoveKernelMutex);
  });
}

BvErrorCode BV_requestQuickMutex(uintptr_t hMutex) {
  // Kernel-mode callers are served before guardedCall, so they write no trace line.
  if (vemrel::inKernelMode()) return vemrel::SimKernel::instance().events().requestMutex(hMutex);
  return vemrel::guardedCall("BV_requestQuickMutex", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_requestQuickMutex(hMutex=%p)", vemrel::handleText(hMutex));
    UserQuickMutex* mutex = nullptr;
    if (const ErrorCode status = userMutexOf(hMutex, mutex); status != 0) return status;
    // The section stays entered after the return, until BV_releaseQuickMutex leaves it.
    mutex->section().enter();
    return ErrorCode{0};
  });
}

BvErrorCode BV_releaseQuickMutex(uintptr_t hMutex) {
  // The same split by mode as in BV_requestQuickMutex, so a mutex has to be released from the mode
  // in which it was requested.
  if (vemrel::inKernelMode()) return vemrel::SimKernel::instance().events().releaseMutex(hMutex);
  return vemrel::guardedCall("BV_releaseQuickMutex", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_releaseQuickMutex(hMutex=%p)", vemrel::handleText(hMutex));
    UserQuickMutex* mutex = nullptr;
    if (const ErrorCode status = userMutexOf(hMutex, mutex); status != 0) return status;
    mutex->section().leave();
    return ErrorCode{0};
  });
}

}  // extern "C"
