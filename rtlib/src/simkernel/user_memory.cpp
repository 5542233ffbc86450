// Checked copies between the simulated kernel and the caller's memory: the
// process's own memory through process_vm_readv / process_vm_writev, which
// answer EFAULT for an address that is not mapped with the access asked.
#include "simkernel/user_memory.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>

#include "platform/bulk_memory.h"

namespace vemrel {
namespace {

constexpr std::size_t kChunkBytes = 64;

bool transfer(void* local, std::uintptr_t remote, std::size_t size, bool to_user) {
  if (size == 0) return true;
  if (remote == 0) return false;
  iovec local_part{local, size};
  iovec remote_part{reinterpret_cast<void*>(remote), size};
  const ssize_t moved = to_user ? process_vm_writev(getpid(), &local_part, 1, &remote_part, 1, 0)
                                : process_vm_readv(getpid(), &local_part, 1, &remote_part, 1, 0);
  return moved == static_cast<ssize_t>(size);
}

}  // namespace

bool copyToUser(std::uintptr_t address, const void* data, std::size_t size) {
  return transfer(const_cast<void*>(data), address, size, true);
}

bool copyFromUser(void* data, std::uintptr_t address, std::size_t size) { return transfer(data, address, size, false); }

bool userRangeReadable(std::uintptr_t address, std::size_t size) {
  return address != 0 && platform::PagesAllow(address, size, platform::PageAccess::kReadOnly);
}

bool userRangeWritable(std::uintptr_t address, std::size_t size) {
  return address != 0 && platform::PagesAllow(address, size, platform::PageAccess::kReadWrite);
}

std::optional<std::string> readUserText(std::uintptr_t address, std::size_t max_length) {
  std::string text;
  char chunk[kChunkBytes];
  while (text.size() <= max_length) {
    // Chunks end at a chunk boundary, so that none reaches into a page
    // beyond the text's own.
    const std::size_t count = kChunkBytes - (address + text.size()) % kChunkBytes;
    if (!copyFromUser(chunk, address + text.size(), count)) return std::nullopt;
    const char* end = std::find(chunk, chunk + count, '\0');
    text.append(static_cast<const char*>(chunk), end);
    if (end != chunk + count) return text.size() <= max_length ? std::optional(text) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vemrel
