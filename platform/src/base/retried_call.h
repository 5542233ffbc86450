// A system call made again for as long as a signal interrupts it (EINTR), so
// that a signal handler in the process never turns into a failed file call.
#pragma once

#include <sys/file.h>

#include <cerrno>

namespace platform {

// call returns a negative value and sets errno on failure, as the system's
// calls do; its last result.
template <typename Call>
int Retried(Call call) {
  int result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// An flock that does not wait, made again after a signal: 0, or the errno
// of its refusal (EWOULDBLOCK: another holds the lock).
inline int LockWithoutWaiting(int fd, int kind) {
  return Retried([&] { return flock(fd, kind | LOCK_NB); }) == 0 ? 0 : errno;
}

}  // namespace platform
