// What the kernel shows of a process or thread in /proc/<id>/stat.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace platform::process {

// The state letter (3rd field: 'R' runs or waits for a processor, 'S' sleeps,
// 'Z' a zombie, ...) and the start time in clock ticks since boot (22nd) of
// a process or of a thread, by its id; false where it is gone or unreadable.
bool ReadProcessStat(pid_t id, char& state, uint64_t& start_time);

}  // namespace platform::process
