// Nice values of threads for the priorities of the threaded timer and of
// system threads.
#include "process/thread_nice.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>

namespace platform::process {

int ProcessNice() {
  errno = 0;
  const int value = getpriority(PRIO_PROCESS, 0);
  return errno == 0 ? value : 0;
}

void SetThreadNice(pid_t thread_id, int base_nice, int offset) {
  if (thread_id == 0) return;
  // On Linux the nice value of PRIO_PROCESS with a thread id is the thread's own.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(thread_id), std::clamp(base_nice + offset, -20, 19));
}

int NiceOffsetOfWindowsPriority(int priority) {
  if (priority <= -15) return 19;
  if (priority >= 15) return -20;
  if (priority < -2) return 15;
  if (priority > 2) return -15;
  static constexpr int kOffsets[] = {10, 5, 0, -5, -10};  // -2 .. 2
  return kOffsets[priority + 2];
}

}  // namespace platform::process
