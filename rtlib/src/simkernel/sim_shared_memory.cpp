// The simulated kernel's views of shared memory.
#include "simkernel/sim_shared_memory.h"

#include <cstdio>

#include "platform/named_objects.h"
#include "platform/process.h"
#include "simkernel/user_memory.h"

namespace vemrel {
namespace {

constexpr std::size_t kMaxBlockName = 63;
constexpr ErrorCode kNoFreeSlot = kOutOfMemory | 0x1000;
constexpr ErrorCode kCannotMap = 0x17051000;

std::uintptr_t addressOf(const platform::FileMapping& mapping) {
  return reinterpret_cast<std::uintptr_t>(mapping.View());
}

}  // namespace

// Defined here because the header only declares platform::FileMapping, and deleting the views
// needs the complete type.
SimSharedMemory::SimSharedMemory() = default;
SimSharedMemory::~SimSharedMemory() = default;

ErrorCode SimSharedMemory::serve(DeviceHandle device, std::uint32_t number, KernelRequest& request) {
  const std::lock_guard lock(mutex_);
  // The first request of a device creates its entry, which lasts until deviceClosed.
  DeviceMemory& memory = devices_[device];
  switch (number) {
    case 402:
      return mapBlock(memory, request);
    case 403:
      return unmapBlock(memory, request);
    case 405:
      return allocateBlock(memory, request);
    case 406:
      return freeBlock(memory, request);
    default:
      return kFunctionNotAvailable;
  }
}

void SimSharedMemory::deviceClosed(DeviceHandle device) {
  // Declared before the lock and so destroyed after it is released: the views are unmapped without
  // holding up other devices' requests. A device that made no request leaves this empty.
  std::map<DeviceHandle, DeviceMemory>::node_type gone;
  const std::lock_guard lock(mutex_);
  gone = devices_.extract(device);
}

// The kernel maps the named object a second time; the process's view base
// (word 3) only tells the kernel that the process has mapped it.
ErrorCode SimSharedMemory::mapBlock(DeviceMemory& memory, KernelRequest& request) {
  const std::optional<std::string> name = readUserText(request.words[1], kMaxBlockName);
  if (!name || name->empty()) return badParam(1);
  if (request.words[3] == 0) return badParam(3);
  std::unique_ptr<platform::FileMapping> view = platform::FileMapping::Open(*name);
  if (view == nullptr) return kCannotMap;
  if (view->Size() < request.words[2]) return badParam(2);
  const std::uintptr_t base = addressOf(*view);
  // Filed under the data address, base + 8, although the caller gets base: a view at 0x10000 is
  // given back by naming 0x10008 in request 403.
  memory.views[base + 8] = std::move(view);
  request.words[1] = base;
  return 0;
}

ErrorCode SimSharedMemory::unmapBlock(DeviceMemory& memory, const KernelRequest& request) {
  if (request.words[1] == 0) return 0;  // a block that was never mapped
  const auto view = memory.views.find(request.words[1]);
  if (view == memory.views.end()) return kInvalidHandle;
  // Only the entry goes; the mapping lives on in released, so its address cannot be handed out
  // again before the device closes. Giving the same block back twice yields kInvalidHandle.
  memory.released.push_back(std::move(view->second));
  memory.views.erase(view);
  return 0;
}

// Makes a named object and opens it a second time, so that user and kernel addresses differ but
// reach the same bytes. A slot is free while its user_view is null.
ErrorCode SimSharedMemory::allocateBlock(DeviceMemory& memory, KernelRequest& request) {
  const auto size = static_cast<std::uint32_t>(request.words[2]);
  if (size == 0) return badParam(2);
  std::size_t slot = 0;
  while (slot < std::size(memory.slots) && memory.slots[slot].user_view != nullptr) ++slot;
  if (slot == std::size(memory.slots)) return kNoFreeSlot;
  char name[64];
  // Process id and counter keep the names apart, also between devices. The counter moves on even
  // when the mapping then fails.
  std::snprintf(name, sizeof name, "VemrelKernelBlock-%x.%u", platform::CurrentProcessId(), next_block_++);
  KernelBlock block{platform::FileMapping::Create(name, size), nullptr};
  if (block.user_view != nullptr) block.kernel_view = platform::FileMapping::Open(name);
  // Covers both failures, since kernel_view also stays null when the creation failed. The slot is
  // not yet touched, and the local block unmaps what it holds.
  if (block.kernel_view == nullptr) return kCannotMap;
  request.words[1] = addressOf(*block.user_view);
  request.words[2] = addressOf(*block.kernel_view);
  request.words[3] = slot;
  memory.slots[slot] = std::move(block);
  return 0;
}

ErrorCode SimSharedMemory::freeBlock(DeviceMemory& memory, KernelRequest& request) {
  for (std::size_t slot = 0; slot < std::size(memory.slots); ++slot) {
    KernelBlock& block = memory.slots[slot];
    // The null test must come first, as addressOf dereferences the view.
    if (block.user_view == nullptr || addressOf(*block.user_view) != request.words[1]) continue;
    // The kernel view stays mapped until the device closes, while the user view goes at once,
    // which also frees the slot for request 405.
    memory.released.push_back(std::move(block.kernel_view));
    block.user_view.reset();
    request.words[1] = slot;
    return 0;
  }
  return kInvalidHandle;
}

}  // namespace vemrel
