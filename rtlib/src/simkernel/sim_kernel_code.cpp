// The simulated kernel's blocks of kernel code.
#include "simkernel/sim_kernel_code.h"

#include <algorithm>

#include "base/kernel_mode.h"
#include "simkernel/user_memory.h"

namespace vemrel {
namespace {

constexpr std::uint32_t kPageBytes = 4096;
// A block larger than this is refused as a kernel refuses to allocate it.
constexpr std::uint32_t kMaxPages = 256;

}  // namespace

ErrorCode SimKernelCode::serve(std::uint32_t number, KernelRequest& request) {
  switch (number) {
    case 384:  // 1 the number of pages
      return allocate(request);
    case 385:  // 1 the staging buffer, 2 the block, 3 the number of pages
      return load(request);
    case 386:  // 1 the block
      return release(request);
    case 388:  // 1 the block, 2 the argument
      return run(request);
    case 362:  // 1 the target, 2 the source, 3 the length
      return copy(request);
    case 391:  // 1 the handler, 2 the routine's block, 3 its argument, 4 flags
      return runSynchronously(request);
    default:
      return kFunctionNotAvailable;
  }
}

ErrorCode SimKernelCode::allocate(KernelRequest& request) {
  const auto pages = static_cast<std::uint32_t>(request.words[1]);
  if (pages == 0 || pages > kMaxPages) return badParam(1);
  const KernelLock lock(mutex_);
  const std::uintptr_t address = next_address_;
  next_address_ += static_cast<std::uintptr_t>(pages) * kPageBytes;
  blocks_[address] = Block{pages, 0};
  request.words[1] = address;
  return 0;
}

ErrorCode SimKernelCode::load(const KernelRequest& request) {
  std::uintptr_t routine = 0;
  if (!copyFromUser(&routine, request.words[1], sizeof routine) || routine == 0) return badParam(1);
  const KernelLock lock(mutex_);
  const auto block = blocks_.find(request.words[2]);
  if (block == blocks_.end()) return badParam(2);
  if (request.words[3] != block->second.pages) return badParam(3);
  block->second.routine = routine;
  return 0;
}

ErrorCode SimKernelCode::release(const KernelRequest& request) {
  const KernelLock lock(mutex_);
  return blocks_.erase(request.words[1]) == 1 ? ErrorCode{0} : badParam(1);
}

std::uintptr_t SimKernelCode::loadedRoutine(std::uintptr_t block) const {
  // Not held while the routine runs: it may call the library's exports.
  const KernelLock lock(mutex_);
  const auto found = blocks_.find(block);
  return found != blocks_.end() ? found->second.routine : 0;
}

ErrorCode SimKernelCode::run(const KernelRequest& request) {
  const std::uintptr_t routine = loadedRoutine(request.words[1]);
  if (routine == 0) return badParam(1);
  const KernelModeScope kernel;
  reinterpret_cast<std::uint32_t (*)(void*)>(routine)(reinterpret_cast<void*>(request.words[2]));
  return 0;
}

ErrorCode SimKernelCode::runSynchronously(KernelRequest& request) {
  // Only code the kernel holds runs here; any other address would be a jump
  // into whatever lies there. The handler has nothing to catch: a native
  // routine's fault is the process's.
  const std::uintptr_t routine = loadedRoutine(request.words[2]);
  if (routine == 0) return badParam(2);
  const KernelModeScope kernel;
  request.words[1] = reinterpret_cast<std::uint32_t (*)(void*)>(routine)(reinterpret_cast<void*>(request.words[3]));
  return 0;
}

// Both ranges are checked whole before the first byte is written: a length
// that runs past either buffer is refused with nothing copied (found out
// page by page, the copy would overwrite what follows the target up to the
// first page it may not write). A pointer that reaches no memory at all is
// named itself, a range that ends too early by its length.
ErrorCode SimKernelCode::copy(const KernelRequest& request) {
  const std::uintptr_t target = request.words[1];
  const std::uintptr_t source = request.words[2];
  const std::uintptr_t length = request.words[3];
  // Each check reads the process's map: the single bytes are asked only to
  // name the parameter of a copy the whole ranges refuse.
  if (length == 0 || !userRangeReadable(source, length) || !userRangeWritable(target, length)) {
    if (!userRangeReadable(source, 1)) return badParam(2);
    if (!userRangeWritable(target, 1)) return badParam(1);
    if (length != 0) return badParam(3);
  }
  // Page by page through a buffer of the kernel's own, each side probed. A
  // target that overlaps the source from behind is filled from its end, so
  // that no page of the source is overwritten before it was read.
  const bool from_end = target > source && target - source < length;
  unsigned char chunk[kPageBytes];
  for (std::uintptr_t done = 0; done < length;) {
    const std::size_t count = std::min<std::uintptr_t>(kPageBytes, length - done);
    const std::uintptr_t offset = from_end ? length - done - count : done;
    if (!copyFromUser(chunk, source + offset, count)) return badParam(2);
    if (!copyToUser(target + offset, chunk, count)) return badParam(1);
    done += count;
  }
  return 0;
}

std::uintptr_t SimKernelCode::routineAt(std::uintptr_t address) const {
  const KernelLock lock(mutex_);
  const auto block = blocks_.find(address);
  return block != blocks_.end() && block->second.routine != 0 ? block->second.routine : address;
}

void SimKernelCode::releaseAll() {
  const KernelLock lock(mutex_);
  blocks_.clear();
}

std::size_t SimKernelCode::blockCount() const {
  const KernelLock lock(mutex_);
  return blocks_.size();
}

}  // namespace vemrel
