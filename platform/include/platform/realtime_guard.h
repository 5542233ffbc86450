// The host kernel's guard of real-time threads: it takes the processor from
// a FIFO thread that never sleeps for part of every period. Two of them:
// the real-time throttling (kernel.sched_rt_runtime_us of
// kernel.sched_rt_period_us) and, since Linux 6.12, the fair server of each
// processor (its runtime of its period, under debugfs).
#pragma once

#include <string>

namespace platform {

// What the guard will do to such a thread, as a clause for the user; empty
// when it lets the thread run.
std::string RealTimeThrottle();
// Tests: the folder that stands for the host's root (/proc, /sys); empty
// restores the host's.
void SetRealTimeGuardRoot(const std::string& root);

}  // namespace platform
