// The locks inside shared objects: a robust, process-shared mutex with a
// condition variable on the monotonic clock. A process that dies while it
// holds the lock leaves it to the next taker, who finds the guarded state as
// the dead one left it (every change to it is a single store).
#pragma once

#include <pthread.h>

#include <cstdint>

namespace platform::objects {

struct SharedLock {
  pthread_mutex_t mutex;
  pthread_cond_t changed;
};

// On zero-filled memory, before any other process can reach it.
void InitSharedLock(SharedLock& lock);

// Holds the lock for a scope; also when a thread is cancelled while waiting.
class SharedLockGuard {
 public:
  explicit SharedLockGuard(SharedLock& lock);
  ~SharedLockGuard();
  SharedLockGuard(const SharedLockGuard&) = delete;
  SharedLockGuard& operator=(const SharedLockGuard&) = delete;

  // Waits for a change until the monotonic deadline (nullptr: none); false
  // once the deadline has passed.
  bool WaitForChange(const timespec* deadline);

 private:
  SharedLock& lock_;
};

// The deadline timeout_ms from now on the clock.
timespec DeadlineAfter(clockid_t clock, uint32_t timeout_ms);

}  // namespace platform::objects
