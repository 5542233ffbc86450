// A child process with a process id of the test's choice, for tests of what
// a later process meets under a dead one's id: the kernel's next id is set
// (/proc/sys/kernel/ns_last_pid, which root may write; held with an flock,
// as other programs that steer ids hold it) and the child forked. Other
// processes of the machine may take the id first: a few tries.
// The kernel tells a process's start only to the clock tick (/proc/<id>/stat):
// a child given the id within the tick its dead owner started in would be
// that owner to anyone who checks. Ids come round far slower than that by
// themselves; a steered one waits for the next tick.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace torvik_test {

// The clock tick of process starts now: ticks since boot.
inline uint64_t StartTicksNow() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const auto per_second = static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
  return static_cast<uint64_t>(now.tv_sec) * per_second +
         static_cast<uint64_t>(now.tv_nsec) * per_second / 1000000000u;
}

// 0 in the child that has the id wanted; that child's id in the parent;
// -1 in the parent when no child got it (the ids cannot be steered here, or
// others kept taking it).
inline pid_t ForkWithId(pid_t wanted) {
  for (const uint64_t called_in = StartTicksNow(); StartTicksNow() == called_in;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const int next_id = open("/proc/sys/kernel/ns_last_pid", O_RDWR | O_CLOEXEC);
  if (next_id < 0) return -1;
  if (flock(next_id, LOCK_EX) != 0) {
    close(next_id);
    return -1;
  }
  pid_t got = -1;
  for (int attempt = 0; attempt < 50 && got < 0; ++attempt) {
    const std::string before = std::to_string(wanted - 1);
    if (pwrite(next_id, before.data(), before.size(), 0) != static_cast<ssize_t>(before.size())) break;
    const pid_t child = fork();
    if (child == 0) {
      if (getpid() == wanted) return 0;
      _exit(0);
    }
    if (child == wanted) {
      got = child;
    } else if (child > 0) {
      int status = 0;
      waitpid(child, &status, 0);
    }
  }
  flock(next_id, LOCK_UN);
  close(next_id);
  return got;
}

}  // namespace torvik_test
