// The shared-memory exports: blocks with a user and a kernel address.
#include <bvc/error_report.h>
#include <bvc/system_info.h>

#include <cstring>

#include "base/api_frame.h"
#include "driver/shared_mem_mgr.h"
#include "library/bvcust_driver.h"
#include "vemrel/vemrel.h"

using vemrel::ErrorCode;
using vemrel::KernelRequest;
using vemrel::SharedMemMgr;

namespace {

// Blocks come by two routes. With kKernelAllocated on an NT-family system the kernel driver
// allocates the block and its user address is kept in the manager's kernelBlocks table; otherwise
// the manager creates a KrnlSharedMem object. Freeing gets nothing but the user address, so it
// searches that table first and then asks the manager. Both routes must therefore keep their
// records in step with the blocks that exist.
constexpr const char* kSource = "shmexp";
constexpr std::uint32_t kKernelAllocated = 0x200000;
constexpr ErrorCode kBadKernelSlot = vemrel::kInternal | 0x1000;

// Handed to defaultObjectName for blocks created without a name; atomic because exports may be
// called from several threads at once.
std::atomic<std::uint32_t> g_default_names{0};

bool ntFamily() { return (vemrel::BvcustDriver::instance().getOsType() & BVC::kOsNtFamily) != 0; }

// Reports and returns the same code, so a check can do both in one return statement.
ErrorCode wrongParameter(ErrorCode code, const char* text) {
  BVC::reportError(code, text);
  return code;
}

// The slot the kernel named, or -1 (reported) when it is none of the table's.
int kernelSlot(std::uintptr_t word) {
  // The word is unsigned, so a negative number from the kernel arrives as a huge value and fails
  // this one comparison too.
  if (word < vemrel::kKernelBlockSlots) return static_cast<int>(word);
  BVC::reportError(kBadKernelSlot, "Kernel block slot out of range");
  return -1;
}

// The request words serve both directions: name, size and flags go out in words 1 to 3, and the
// user address, kernel address and table slot come back in the same words. They must not be read
// as inputs after the call.
ErrorCode allocateKernelBlock(SharedMemMgr& manager, void** ppAppPtr, void** ppSysPtr, const char* name,
                              std::uint32_t size, std::uint32_t flags) {
  KernelRequest request;
  request.words[1] = reinterpret_cast<std::uintptr_t>(name);
  request.words[2] = size;
  request.words[3] = flags;
  manager.devIoControlThrow(request, vemrel::kRequestAllocKernelBlock);
  const int slot = kernelSlot(request.words[3]);
  if (slot < 0) {
    // A block the table cannot hold is given back at once.
    KernelRequest free_request;
    // Word 1 holds the block's user address by now, no longer the name. The status of this release
    // is not looked at, so the caller gets kBadKernelSlot.
    free_request.words[1] = request.words[1];
    manager.devIoControl(free_request, vemrel::kRequestFreeKernelBlock);
    return kBadKernelSlot;
  }
  // Without this entry BV_freeSharedMem would not recognise the address and would look for it
  // among the manager's own blocks.
  manager.kernelBlocks()[static_cast<std::size_t>(slot)] = request.words[1];
  *ppAppPtr = reinterpret_cast<void*>(request.words[1]);
  if (ppSysPtr != nullptr) *ppSysPtr = reinterpret_cast<void*>(request.words[2]);
  return 0;
}

// Freed slots hold 0, so a null address would match one of them; the caller must rule out null
// first, as BV_freeSharedMem does.
bool isKernelBlock(SharedMemMgr& manager, std::uintptr_t address) {
  for (const auto& slot : manager.kernelBlocks()) {
    if (slot.load() == address) return true;
  }
  return false;
}

}  // namespace

extern "C" {

BvErrorCode BV_createSharedMem(void** ppAppPtr, void** ppSysPtr, const char* pName, int32_t size, uint32_t flags) {
  return vemrel::guardedCall("BV_createSharedMem", kSource, __LINE__, [&] {
    vemrel::traceCall(flags, "BV_createSharedMem(ppAppPtr=%p, ppSysPtr=%p, pName=\"%s\", size=%d, flags=%08X)",
                      ppAppPtr, ppSysPtr, pName != nullptr ? pName : "", size, flags);
    // This bit only concerns traceCall and is removed so that it does not travel to the kernel
    // with the flags.
    flags &= ~vemrel::kNoTraceFlag;
    if (ppAppPtr == nullptr) return wrongParameter(vemrel::badParam(1), "Wrong parameter 'ppAppPtr'");
    *ppAppPtr = nullptr;
    if (ppSysPtr != nullptr) *ppSysPtr = nullptr;
    SharedMemMgr& manager = SharedMemMgr::_getInstance();
    // The kernel request carries only the address of this text, so the string has to live until
    // the allocation has returned.
    const BVC::String name =
        pName != nullptr ? BVC::String(pName) : vemrel::defaultObjectName("BV_SHARED_MEM", g_default_names);
    const auto bytes = static_cast<std::uint32_t>(size);
    if ((flags & kKernelAllocated) != 0 && ntFamily()) {
      return allocateKernelBlock(manager, ppAppPtr, ppSysPtr, name.text(), bytes, flags);
    }
    vemrel::KrnlSharedMem* block = manager.create(name.text(), bytes);
    *ppAppPtr = block->data();
    if (ppSysPtr != nullptr) *ppSysPtr = reinterpret_cast<void*>(block->kernelData());
    // The address is remembered so that BV_freeSharedMem can leave the release of this block out
    // of the trace.
    if (std::strcmp(name.text(), SharedMemMgr::kDebugDataName) == 0) manager.debugDataAddress() = block->userData();
    return ErrorCode{0};
  });
}

BvErrorCode BV_freeSharedMem(void* pAppPtr) {
  return vemrel::guardedCall("BV_freeSharedMem", kSource, __LINE__, [&] {
    SharedMemMgr& manager = SharedMemMgr::_getInstance();
    const auto address = reinterpret_cast<std::uintptr_t>(pAppPtr);
    if (address != manager.debugDataAddress()) vemrel::traceCall(0, "BV_freeSharedMem(pAppPtr=%p)", pAppPtr);
    if (pAppPtr == nullptr) return wrongParameter(vemrel::badParam(1), "Wrong parameter 'pAppPtr'");
    if (ntFamily() && isKernelBlock(manager, address)) {
      KernelRequest request;
      request.words[1] = address;
      manager.devIoControlThrow(request, vemrel::kRequestFreeKernelBlock);
      // The kernel's reply replaces the address in word 1 with the slot. The slot is cleared after
      // the release, so that a later block at the same address is not mistaken for this one.
      const int slot = kernelSlot(request.words[1]);
      if (slot >= 0) manager.kernelBlocks()[static_cast<std::size_t>(slot)] = 0;
      return ErrorCode{0};
    }
    vemrel::KrnlSharedMem* block = manager.find(address);
    if (block == nullptr) return wrongParameter(vemrel::kInvalidHandle, "Unknown shared memory address");
    manager.destroy(block);
    return ErrorCode{0};
  });
}

BvErrorCode BV_getSharedMem(void** ppPtr, const char* pName) {
  return vemrel::guardedCall("BV_getSharedMem", kSource, __LINE__, [&] {
    vemrel::traceCall(0, "BV_getSharedMem(ppPtr=%p, pName=\"%s\")", ppPtr, pName != nullptr ? pName : "");
    if (ppPtr == nullptr) return vemrel::badParam(1);
    *ppPtr = nullptr;
    *ppPtr = reinterpret_cast<void*>(SharedMemMgr::_getInstance().findByName(pName));
    // A name the manager answers with 0 counts as a wrong second parameter, and *ppPtr stays null.
    return *ppPtr == nullptr ? vemrel::badParam(2) : ErrorCode{0};
  });
}

}  // extern "C"
