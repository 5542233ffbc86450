// The open thread handle values of the process: multiples of 4 as Windows
// gives them, never 0, never one still open.
#include <map>
#include <mutex>

#include "platform/system_thread.h"
#include "platform/windows_errors.h"

namespace platform {
namespace {

constexpr uint32_t kHandleStep = 4;

struct HandleTable {
  std::mutex mutex;
  std::map<uint32_t, std::shared_ptr<SystemThread>> open;
  uint32_t last = 0;
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

}  // namespace

uint32_t OpenThreadHandle(std::shared_ptr<SystemThread> thread) {
  if (thread == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return 0;
  }
  HandleTable& table = Handles();
  std::lock_guard lock(table.mutex);
  // The counter goes on from the last value given, so 4, 8 and 12 come first and a closed value
  // returns only after a wrap. 0xFFFFFFFC + 4 wraps to 0, which is skipped.
  do {
    table.last += kHandleStep;
  } while (table.last == 0 || table.open.contains(table.last));
  table.open.emplace(table.last, std::move(thread));
  return table.last;
}

// The caller gets its own reference, so the object outlives a CloseThreadHandle made meanwhile. An
// unknown handle gives null and leaves the last error as it was.
std::shared_ptr<SystemThread> ThreadFromHandle(uint32_t handle) {
  HandleTable& table = Handles();
  std::lock_guard lock(table.mutex);
  const auto found = table.open.find(handle);
  return found != table.open.end() ? found->second : nullptr;
}

bool CloseThreadHandle(uint32_t handle) {
  HandleTable& table = Handles();
  std::shared_ptr<SystemThread> closed;  // released after the lock
  {
    std::lock_guard lock(table.mutex);
    const auto found = table.open.find(handle);
    if (found != table.open.end()) {
      // Moved out so that the erase destroys only an empty pointer: dropping the last reference
      // takes the thread State's mutex, which then never happens under table.mutex.
      closed = std::move(found->second);
      table.open.erase(found);
    }
  }
  if (closed == nullptr) SetLastError(kErrorInvalidHandle);
  return closed != nullptr;
}

}  // namespace platform
