// RtxMgr: the kernel address table and kernel code blocks.
#include "driver/rtx_mgr.h"

#include <bvc/exceptions.h>
#include <bvc/file.h>
#include <bvc/text_streams.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "base/registry_config.h"
#include "driver/event_mgr.h"
#include "driver/krnl_exe_file.h"
#include "driver/rtx_plus_mgr.h"
#include "image/code_relocator.h"
#include "image/rtx_errors.h"
#include "platform/loaded_library.h"
#include "vemrel/vemrel.h"

namespace vemrel {
namespace {

constexpr ErrorCode kUnknownKernelFunction = 0x100a1000;
constexpr const char* kPrepare = "RtxMgr::prepareKernelExec";
// The provisional base of the relocator's first layout.
constexpr std::uint32_t kProvisionalBase = 0x1000000;

// The number of the next "kreloc%02u.lst", process-wide.
std::atomic<std::uint32_t> g_listings{0};

// A failed relocation's code: the relocator's, or OPERATION_ABORTED when it
// recorded none (an unknown opcode at an entry, a full routine list).
ErrorCode relocationCode(const CodeRelocator& relocator) {
  return relocator.errorCode() != 0 ? relocator.errorCode() : kOperationAborted;
}

// The listing into the file of that name in the current directory.
void writeListing(const CodeRelocator& relocator, const char* name) {
  BVC::File file{BVC::FileName(name)};
  if (!file.open(BVC::File::kCreate)) return;
  BVC::OTxtStream stream(&file);
  relocator.writeListing(stream);
}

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

KernelAddressTable RtxMgr::relocatorTable() const {
  KernelAddressTable table;
  for (const KernelFunctionAddress& entry : addresses_) {
    if (entry.userAddress <= 0xFFFFFFFFu && entry.kernelAddress <= 0xFFFFFFFFu) {
      table.pushBack({entry.name, static_cast<std::uint32_t>(entry.userAddress),
                      static_cast<std::uint32_t>(entry.kernelAddress)});
    }
  }
  return table;
}

void RtxMgr::checkIa32Routine(std::uint32_t routine, std::uint32_t flags) {
  const std::uint32_t listing = readModuleConfig("Kernel", "GenerateListing", 0);
  if (listing != 0) {
    const std::uint32_t number = g_listings.fetch_add(1) + 1;
    CodeRelocator relocator(relocatorTable());
    if (relocator.relocate(routine)) {
      relocator.layout(kProvisionalBase, true);
      char name[16];
      std::snprintf(name, sizeof name, "kreloc%02u.lst", number);
      writeListing(relocator, name);
    }
    if (listing == 2) throw BVC::XError(kPrepare, relocationCode(relocator));
  }
  CodeRelocator relocator(relocatorTable());
  const bool relocated = relocator.relocate(routine);
  if (!relocated && (flags & (kIgnoreRelocationFailure | kTestOnly)) == 0) {
    throw BVC::XError(kPrepare, relocationCode(relocator));
  }
  relocator.layout(kProvisionalBase, true);
  if ((flags & kTestOnly) != 0) {
    writeListing(relocator, "kreloc.lst");
    // The answer is the relocator's code; a failure that recorded none is
    // no success either.
    if (!relocated) throw BVC::XError(kPrepare, relocationCode(relocator));
    if (relocator.errorCode() != 0) throw BVC::XError(kPrepare, relocator.errorCode());
  }
}

std::uintptr_t RtxMgr::prepareKernelExec(void* routine, std::uint32_t flags) {
  // Kernel code may post window messages from now on.
  if (auto* events = dynamic_cast<OldEventMgr*>(findManager(OldEventMgr::kName))) events->startWatcher();
  const auto address = reinterpret_cast<std::uintptr_t>(routine);
  const auto* modules = dynamic_cast<const RtxPlusMgr*>(findManager(RtxPlusMgr::kName));
  if (modules != nullptr && modules->imageModuleAt(address) != nullptr) {
    // IA-32 code of a module loaded from its file: checked, listed, and
    // refused, as this kernel cannot run it.
    checkIa32Routine(static_cast<std::uint32_t>(address), flags);
    if ((flags & kTestOnly) != 0) return 0;
    throw BVC::XError(kPrepare, BVERROR_CANNOT_EXECUTE_RTX_CALL);
  }
  // Any other routine is native code, which must start in code the process
  // has loaded: kernel mode would run whatever lies at another address.
  if (!platform::IsLoadedCode(routine)) throw BVC::XError(kPrepare, badParam(1));
  // Native code has nothing to relocate or list: it is prepared as it is,
  // and a setting that asks for listings only loads nothing.
  if (readModuleConfig("Kernel", "GenerateListing", 0) == 2) throw BVC::XError(kPrepare, kOperationAborted);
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
    throw BVC::XError(kPrepare, status);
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
