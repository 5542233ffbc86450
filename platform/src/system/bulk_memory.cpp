// Pages as anonymous private mappings; a chosen address never replaces
// what is mapped there (MAP_FIXED_NOREPLACE). Blocks as mappings aligned to
// 2 MiB, marked for transparent huge pages.
#include "platform/bulk_memory.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>

#include "platform/windows_errors.h"

namespace platform {
namespace {

std::size_t wholePages(std::size_t bytes) { return (bytes + kPageBytes - 1) / kPageBytes * kPageBytes; }

std::size_t wholeBlocks(std::size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - 2 * kBulkBlockBytes) return 0;
  return (bytes + kBulkBlockBytes - 1) / kBulkBlockBytes * kBulkBlockBytes;
}

}  // namespace

void* AllocatePages(std::size_t bytes, PageAccess access, std::uintptr_t at) {
  if (bytes == 0 || at % kPageBytes != 0) {
    SetLastError(bytes == 0 ? kErrorInvalidParameter : kErrorInvalidAddress);
    return nullptr;
  }
  const int protection = access == PageAccess::kReadWrite ? PROT_READ | PROT_WRITE : PROT_READ;
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | (at != 0 ? MAP_FIXED_NOREPLACE : 0);
  void* wanted = reinterpret_cast<void*>(at);
  void* got = mmap(wanted, wholePages(bytes), protection, flags, -1, 0);
  if (got == MAP_FAILED) {
    if (errno == EEXIST) {
      SetLastError(kErrorInvalidAddress);
    } else {
      SetLastErrorFromErrno(errno);
    }
    return nullptr;
  }
  if (at != 0 && got != wanted) {  // a kernel that takes the address only as a hint
    munmap(got, wholePages(bytes));
    SetLastError(kErrorInvalidAddress);
    return nullptr;
  }
  return got;
}

bool FreePages(void* base, std::size_t bytes) {
  if (base == nullptr || munmap(base, wholePages(bytes)) != 0) {
    SetLastError(kErrorInvalidAddress);
    return false;
  }
  return true;
}

void* AllocateBulkMemory(std::size_t bytes) {
  const std::size_t size = wholeBlocks(bytes);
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
  if (memory != nullptr) munmap(memory, wholeBlocks(bytes));
}

}  // namespace platform
