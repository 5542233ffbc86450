// A program linked with libvemrel.so whose load meets a processor fault: the
// first lock of the machine hive's file, as the library's constructor reads
// the driver's configuration, faults (this program's own flock, to which the
// library's calls bind). The load's guard returns from the fault and the
// library is loaded all the same; what the load held there, the driver
// object's lock and the registry's, must not stay taken (the fault's jump
// passed over their unlocks): the opens answer, the first making the driver
// object the load did not finish.
// Exits 0 when both opens and closes succeed, 1 with what failed on standard
// error; a lock left taken keeps it waiting for good.
#include <limits.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>

#include "probe_checks.h"
#include "vemrel/vemrel.h"

namespace {

std::atomic<bool> g_fault_taken{false};

bool namesMachineHiveLock(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t length = readlink(link, target, sizeof target);
  constexpr std::string_view kLock = "/HKEY_LOCAL_MACHINE.lock";
  return length > 0 && std::string_view(target, static_cast<std::size_t>(length)).ends_with(kLock);
}

// A write through a pointer the compiler cannot see is null: a real access
// violation, which the compiler may not take for a path never run.
__attribute__((noinline, no_sanitize("address", "thread", "undefined"))) void faultHere() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

}  // namespace

// The system's flock, but for the first lock of the machine hive's file.
extern "C" int flock(int fd, int operation) {
  if ((operation & LOCK_UN) == 0 && namesMachineHiveLock(fd) && !g_fault_taken.exchange(true)) faultHere();
  return static_cast<int>(syscall(SYS_flock, fd, operation));
}

// The fault's jump skips the frames of the driver object's making inside the
// load: what they held (the half-made object among it) stays allocated and
// unreachable. The load runs before any of this program's code, so no scope
// here can hold the leak check off around it: it leaves out what the load
// allocated, in this program only.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:processAttach\n"; }

int main() {
  probe::expect(g_fault_taken.load(), "the load took no lock of the machine hive");
  for (int open = 1; open <= 2; ++open) {
    const std::uint32_t opened = BV_openDriver(nullptr);
    probe::expect(opened == 0, "open " + std::to_string(open) + " answered " + std::to_string(opened));
    if (opened == 0) probe::expect(BV_closeDriver() == 0, "close " + std::to_string(open) + " failed");
  }
  return probe::failures();
}
