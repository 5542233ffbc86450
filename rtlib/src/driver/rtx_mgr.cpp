// RtxMgr: the kernel address table and kernel code blocks.
#include "driver/rtx_mgr.h"

#include <bvc/exceptions.h>

#include <algorithm>
#include <vector>

#include "driver/event_mgr.h"
#include "driver/rtx_plus_mgr.h"
#include "vemrel/vemrel.h"

namespace vemrel {
namespace {

constexpr ErrorCode kUnknownKernelFunction = 0x100a1000;

}  // namespace

void RtxMgr::activate(bool on) {
  if (on == isActive()) return;
  if (on) {
    registerKernelCallables(*getDriver(),
                            {
                                {"BV_enterQuietSection", reinterpret_cast<void*>(&BV_enterQuietSection), 72},
                                {"BV_releaseQuietSection", reinterpret_cast<void*>(&BV_releaseQuietSection), 73},
                                {"BV_execSyncFunction", reinterpret_cast<void*>(&BV_execSyncFunction), 54},
                                {"BV_memCpy", reinterpret_cast<void*>(&BV_memCpy), 88},
                            });
  }
  Manager::activate(on);
}

std::uintptr_t RtxMgr::registerRtxAddress(const BVC::String& name, std::uintptr_t userAddress,
                                          std::uintptr_t kernelAddress) {
  if (kernelAddress == 0) {
    KernelRequest request;
    request.words[1] = reinterpret_cast<std::uintptr_t>(name.text());
    request.words[2] = userAddress;
    devIoControlThrow(request, kRequestKernelAddress);
    kernelAddress = request.words[1];
    if (kernelAddress == 0) {
      const BVC::String text = BVC::formatString("RtxMgr::registerRtxAddress: %s", name.text());
      throw BVC::XError(text.text(), kUnknownKernelFunction);
    }
  }
  if (auto* known = const_cast<KernelFunctionAddress*>(find(name))) {
    known->userAddress = userAddress;
    known->kernelAddress = kernelAddress;
  } else {
    addresses_.pushBack({BVC::String(name.text()), userAddress, kernelAddress});
  }
  return kernelAddress;
}

const KernelFunctionAddress* RtxMgr::find(const BVC::String& name) const {
  const auto entry = std::find_if(addresses_.begin(), addresses_.end(),
                                  [&name](const KernelFunctionAddress& e) { return e.name == name; });
  return entry != addresses_.end() ? &*entry : nullptr;
}

std::uintptr_t RtxMgr::getKernelAddress(const BVC::String& name) const {
  const KernelFunctionAddress* entry = find(name);
  return entry != nullptr ? entry->kernelAddress : 0;
}

std::uintptr_t RtxMgr::getUserAddress(const BVC::String& name) const {
  const KernelFunctionAddress* entry = find(name);
  return entry != nullptr ? entry->userAddress : 0;
}

std::uintptr_t RtxMgr::prepareKernelExec(void* routine, std::uint32_t flags) {
  // Kernel code may post window messages from now on.
  if (auto* events = dynamic_cast<OldEventMgr*>(findManager(OldEventMgr::kName))) events->startWatcher();
  if ((flags & kTestOnly) != 0) return 0;

  // The native routine needs one page: its address, at the block's start.
  constexpr std::uint32_t kPages = 1;
  KernelRequest allocate;
  allocate.words[1] = kPages;
  devIoControlThrow(allocate, kRequestAllocKernelCode);
  const std::uintptr_t block = allocate.words[1];

  std::vector<std::uintptr_t> staging(kPages * kKernelCodePageBytes / sizeof(std::uintptr_t));
  staging[0] = reinterpret_cast<std::uintptr_t>(routine);
  KernelRequest load;
  load.words[1] = reinterpret_cast<std::uintptr_t>(staging.data());
  load.words[2] = block;
  load.words[3] = kPages;
  const ErrorCode status = devIoControl(load, kRequestLoadKernelCode);
  if (status != 0) {
    // A block that was never loaded is of no use to anybody: give it back.
    KernelRequest release;
    release.words[1] = block;
    devIoControl(release, kRequestFreeKernelCode);
    throw BVC::XError("RtxMgr::prepareKernelExec", status);
  }
  return block;
}

void RtxMgr::endKernelExec(std::uintptr_t kernelAddress) {
  KernelRequest request;
  request.words[1] = kernelAddress;
  devIoControlThrow(request, kRequestFreeKernelCode);
}

void RtxMgr::testKernelExec(std::uintptr_t kernelAddress, void* arguments) {
  KernelRequest request;
  request.words[1] = kernelAddress;
  request.words[2] = reinterpret_cast<std::uintptr_t>(arguments);
  devIoControlThrow(request, kRequestTestKernelCode);
}

}  // namespace vemrel
