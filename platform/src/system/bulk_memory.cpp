// Pages as anonymous private mappings; a chosen address never replaces
// what is mapped there (MAP_FIXED_NOREPLACE).
#include "platform/bulk_memory.h"

#include <sys/mman.h>

#include <cerrno>

#include "platform/windows_errors.h"

namespace platform {
namespace {

std::size_t wholePages(std::size_t bytes) { return (bytes + kPageBytes - 1) / kPageBytes * kPageBytes; }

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

}  // namespace platform
