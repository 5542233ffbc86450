// Locking the process's memory for real-time scheduling.
#include "process/memory_lock.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <fstream>
#include <mutex>
#include <string>

namespace platform::process {
namespace {

// Switches the locking of the whole process's memory on and off under a mutex, and looks at the
// locked-memory limit, then at the effective capabilities, afresh each time it tries to lock.
constexpr int kCapIpcLock = 14;

bool HasIpcLockCapability() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("CapEff:", 0) != 0) continue;
    try {
      return ((std::stoull(line.substr(7), nullptr, 16) >> kCapIpcLock) & 1u) != 0;
    } catch (const std::exception&) {
      return false;
    }
  }
  return false;
}

bool LockWithoutLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY) return true;
  return HasIpcLockCapability();
}

std::mutex g_mutex;
bool g_locked = false;

}  // namespace

void LockProcessMemory(bool on) {
  const std::lock_guard lock(g_mutex);
  if (on == g_locked) return;
  if (on) {
    // A refusal leaves the flag false, so the next call with on tries again; after a success, a
    // repeated call returns above.
    g_locked = LockWithoutLimit() && mlockall(MCL_CURRENT | MCL_FUTURE) == 0;
  } else {
    (void)munlockall();
    g_locked = false;
  }
}

}  // namespace platform::process
