// The one wait for a lock of the suite's own files: an flock taken within
// the lock wait's limit (platform/lock_waits.h), or given up with a word.
#pragma once

#include <string>

namespace platform {

// Takes an flock of kind (LOCK_SH or LOCK_EX) on fd, the lock file at path,
// waiting at most LockWaitLimit() while another process holds it; a signal
// neither ends nor lengthens the wait. 0 once it is held; ETIMEDOUT when it
// was held by another for the whole wait (standard error and
// LastLockGivenUp say which lock, and who held it); else the errno of the
// failure. A lock this process gave up on is tried once, without waiting,
// by its later waits until one takes it: a run of calls on a lock held for
// good ends after one wait, not after one wait per call.
int LockWithinLimit(int fd, int kind, const std::string& path);

}  // namespace platform
