// Thread-local values: each thread keeps a table of 64 entries; an entry
// counts only while it was written under the index's current allocation, so
// that a freed and taken-again index reads null in every thread, as it does
// on Windows.
#include "platform/thread_local_values.h"

#include <array>
#include <mutex>

#include "platform/windows_errors.h"

namespace platform {
namespace {

struct IndexTable {
  std::mutex mutex;
  std::array<bool, kThreadLocalIndexes> taken{};
  std::array<uint64_t, kThreadLocalIndexes> allocation{};  // counts every TlsAlloc of the index
};

IndexTable& Indexes() {
  static IndexTable table;
  return table;
}

struct ThreadEntry {
  uint64_t allocation = 0;
  void* value = nullptr;
};

thread_local std::array<ThreadEntry, kThreadLocalIndexes> thread_entries;

// The index's current allocation, 0 when it is not taken (last error set).
uint64_t CurrentAllocation(uint32_t index) {
  if (index < kThreadLocalIndexes) {
    IndexTable& table = Indexes();
    std::lock_guard lock(table.mutex);
    if (table.taken[index]) return table.allocation[index];
  }
  SetLastError(kErrorInvalidParameter);
  return 0;
}

}  // namespace

uint32_t TlsAlloc() {
  IndexTable& table = Indexes();
  std::lock_guard lock(table.mutex);
  for (uint32_t index = 0; index < kThreadLocalIndexes; ++index) {
    if (table.taken[index]) continue;
    table.taken[index] = true;
    ++table.allocation[index];
    return index;
  }
  SetLastError(kErrorNoMoreItems);
  return kThreadLocalOutOfIndexes;
}

bool TlsFree(uint32_t index) {
  IndexTable& table = Indexes();
  std::lock_guard lock(table.mutex);
  if (index >= kThreadLocalIndexes || !table.taken[index]) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  table.taken[index] = false;
  return true;
}

void* TlsGetValue(uint32_t index) {
  const uint64_t allocation = CurrentAllocation(index);
  if (allocation == 0) return nullptr;
  SetLastError(kErrorSuccess);
  const ThreadEntry& entry = thread_entries[index];
  return entry.allocation == allocation ? entry.value : nullptr;
}

bool TlsSetValue(uint32_t index, void* value) {
  const uint64_t allocation = CurrentAllocation(index);
  if (allocation == 0) return false;
  thread_entries[index] = ThreadEntry{allocation, value};
  return true;
}

}  // namespace platform
