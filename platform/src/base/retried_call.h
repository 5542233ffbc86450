// A system call made again for as long as a signal interrupts it (EINTR), so
// that a signal handler in the process never turns into a failed file call.
#pragma once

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

}  // namespace platform
