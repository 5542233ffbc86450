// Nice values of threads for the priorities of the threaded timer and of
// system threads, and the real-time policy of time-critical ones (with the
// process's memory locked).
#include "process/thread_nice.h"

#include "platform/system_thread.h"
#include "process/memory_lock.h"
#include "process/platform_threads.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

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

namespace {
std::atomic<bool> g_real_time{false};
}  // namespace

void SetThreadPolicy(pid_t thread_id, int priority) {
  if (thread_id == 0 || !g_real_time) return;
  const bool fifo = priority >= 15;
  const sched_param parameter{fifo ? 1 : 0};
  (void)sched_setscheduler(thread_id, fifo ? SCHED_FIFO : SCHED_OTHER, &parameter);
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

namespace platform {

namespace {
std::atomic<RealTimeProbe> g_real_time_probe{nullptr};
}  // namespace

bool RealTimeRequestedByEnvironment() {
  const char* requested = std::getenv("TORVIK_REALTIME");
  return requested != nullptr && std::strcmp(requested, "1") == 0;
}

void SetRealTimeScheduling(bool on) {
  const bool real_time = on || RealTimeRequestedByEnvironment();
  process::g_real_time = real_time;
  process::LockProcessMemory(real_time);
}

std::string RealTimeSchedulingRefusal() {
  if (const RealTimeProbe probe = g_real_time_probe.load()) return probe();
  // A thread of its own, which ends at once: no thread of the caller
  // changes its policy for the question.
  int refusal = 0;
  process::StartThread([&refusal] {
    const sched_param parameter{sched_get_priority_min(SCHED_FIFO)};
    if (sched_setscheduler(0, SCHED_FIFO, &parameter) != 0) refusal = errno;
  }).join();
  if (refusal == 0) return "";
  return std::string("the real-time FIFO policy is refused: ") + std::strerror(refusal);
}

void SetRealTimeProbe(RealTimeProbe probe) { g_real_time_probe = probe; }

}  // namespace platform
