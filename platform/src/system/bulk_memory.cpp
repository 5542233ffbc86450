// Pages as anonymous private mappings; a chosen address never replaces
// what is mapped there (MAP_FIXED_NOREPLACE). Blocks as mappings aligned to
// 2 MiB, marked for transparent huge pages.
#include "platform/bulk_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/windows_errors.h"

namespace platform {
namespace {

std::size_t wholePages(std::size_t bytes) { return (bytes + kPageBytes - 1) / kPageBytes * kPageBytes; }

std::size_t wholeBlocks(std::size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - 2 * kBulkBlockBytes) return 0;
  return (bytes + kBulkBlockBytes - 1) / kBulkBlockBytes * kBulkBlockBytes;
}

// One line of /proc/self/maps: "start-end perms ...", addresses in hex.
struct Mapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  bool readable = false;
  bool writable = false;
};

bool ParseMapping(const char* line, Mapping& mapping) {
  char* rest = nullptr;
  mapping.start = std::strtoull(line, &rest, 16);
  if (*rest != '-') return false;
  mapping.end = std::strtoull(rest + 1, &rest, 16);
  if (*rest != ' ' || rest[1] == '\0' || rest[2] == '\0') return false;
  mapping.readable = rest[1] == 'r';
  mapping.writable = rest[2] == 'w';
  return true;
}

}  // namespace

// The mappings come in ascending order; the range is walked from its start,
// each mapping taking its part, until a gap or a page without the access.
// Read without allocating (kernel-mode routines call the memory copy); only
// the start of a line is looked at, the rest of a long one is skipped.
bool PagesAllow(std::uintptr_t address, std::size_t bytes, PageAccess access) {
  if (bytes == 0) return true;
  if (address > UINTPTR_MAX - bytes) return false;
  std::uintptr_t from = address;
  const std::uintptr_t to = address + bytes;
  const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  enum class Outcome { kOpen, kAllowed, kRefused } outcome = Outcome::kOpen;
  const auto take = [&](const char* line) {
    Mapping mapping;
    if (!ParseMapping(line, mapping) || mapping.end <= from) return;
    const bool permitted = access == PageAccess::kReadWrite ? mapping.writable : mapping.readable;
    if (mapping.start > from || !permitted) {
      outcome = Outcome::kRefused;
      return;
    }
    from = mapping.end;
    if (from >= to) outcome = Outcome::kAllowed;
  };
  char buffer[1024];
  std::size_t held = 0;
  bool skipping = false;  // the rest of a line already taken
  while (outcome == Outcome::kOpen) {
    const ssize_t got = read(fd, buffer + held, sizeof buffer - 1 - held);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    held += static_cast<std::size_t>(got);
    buffer[held] = '\0';
    char* line = buffer;
    while (outcome == Outcome::kOpen) {
      char* end = std::strchr(line, '\n');
      if (end == nullptr) break;
      *end = '\0';
      if (!skipping) take(line);
      skipping = false;
      line = end + 1;
    }
    held = static_cast<std::size_t>(buffer + held - line);
    std::memmove(buffer, line, held);
    if (held == sizeof buffer - 1 && outcome == Outcome::kOpen) {
      if (!skipping) take(buffer);
      skipping = true;
      held = 0;
    }
  }
  close(fd);
  return outcome == Outcome::kAllowed;
}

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
