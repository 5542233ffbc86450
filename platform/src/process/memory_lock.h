// The process's memory held in RAM for the real-time threads, when the host
// permits it without a limit: page faults would delay a time-critical thread
// by milliseconds.
#pragma once

namespace platform::process {

// On: locks every present and future page when the process may lock
// without limit (the IPC_LOCK capability or an unlimited locked-memory
// limit); a limited or refused lock is not tried, since future allocations
// would fail once the limit is reached. Off: unlocks what this locked.
void LockProcessMemory(bool on);

}  // namespace platform::process
