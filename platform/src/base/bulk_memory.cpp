// Large-page memory: anonymous mappings aligned to 2 MiB, marked for
// transparent huge pages.
#include "platform/bulk_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

namespace {

std::size_t WholeBlocks(std::size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - 2 * kBulkBlockBytes) return 0;
  return (bytes + kBulkBlockBytes - 1) / kBulkBlockBytes * kBulkBlockBytes;
}

}  // namespace

void* AllocateBulkMemory(std::size_t bytes) {
  const std::size_t size = WholeBlocks(bytes);
  if (size == 0) return nullptr;
  // One block more than asked for, so that an aligned start lies inside; the
  // spare ends are given back at once.
  const std::size_t mapped = size + kBulkBlockBytes;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto rawStart = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t start = (rawStart + kBulkBlockBytes - 1) & ~(std::uintptr_t{kBulkBlockBytes} - 1);
  if (start > rawStart) munmap(raw, start - rawStart);
  const std::uintptr_t end = start + size;
  if (rawStart + mapped > end) munmap(reinterpret_cast<void*>(end), rawStart + mapped - end);
  // Only a hint: without large pages the memory works all the same.
  madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(start);
}

void FreeBulkMemory(void* memory, std::size_t bytes) {
  if (memory != nullptr) munmap(memory, WholeBlocks(bytes));
}

}  // namespace platform
