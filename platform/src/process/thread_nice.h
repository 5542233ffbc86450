// Thread priorities on the host: nice values of single threads, relative to
// the process's own. Raising one needs a right most users lack; a refusal
// leaves the thread as it was.
#pragma once

#include <sys/types.h>

namespace platform::process {

int ProcessNice();
// The thread's nice value := base_nice + offset, within -20..19.
void SetThreadNice(pid_t thread_id, int base_nice, int offset);
// The nice offset of a Windows thread priority (-15 idle .. 15 time critical).
int NiceOffsetOfWindowsPriority(int priority);
// With real-time scheduling enabled, a time-critical thread runs under the
// FIFO policy and any other under the normal one; a refusal leaves the
// thread's policy as it was.
void SetThreadPolicy(pid_t thread_id, int priority);

}  // namespace platform::process
