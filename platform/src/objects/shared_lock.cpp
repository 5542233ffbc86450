// Robust process-shared locks and the waits on them.
#include "objects/shared_lock.h"

#include <cerrno>
#include <ctime>

namespace platform::objects {

// Builds and takes a mutex with its condition variable for use across processes. The guard holds
// the mutex for its scope, and WaitForChange gives it up only while asleep. Both repair a mutex
// whose holder died, since each may be the next to take it.
void InitSharedLock(SharedLock& lock) {
  pthread_mutexattr_t mutex_attributes;
  pthread_mutexattr_init(&mutex_attributes);
  pthread_mutexattr_setpshared(&mutex_attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&mutex_attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&lock.mutex, &mutex_attributes);
  pthread_mutexattr_destroy(&mutex_attributes);

  pthread_condattr_t condition_attributes;
  pthread_condattr_init(&condition_attributes);
  pthread_condattr_setpshared(&condition_attributes, PTHREAD_PROCESS_SHARED);
  // Deadlines for WaitForChange must therefore come from this clock.
  pthread_condattr_setclock(&condition_attributes, CLOCK_MONOTONIC);
  pthread_cond_init(&lock.changed, &condition_attributes);
  pthread_condattr_destroy(&condition_attributes);
}

SharedLockGuard::SharedLockGuard(SharedLock& lock) : lock_(lock) {
  // EOWNERDEAD still grants the lock; unlocking without this repair would make the mutex unusable
  // for good.
  if (pthread_mutex_lock(&lock_.mutex) == EOWNERDEAD) pthread_mutex_consistent(&lock_.mutex);
}

SharedLockGuard::~SharedLockGuard() { pthread_mutex_unlock(&lock_.mutex); }

bool SharedLockGuard::WaitForChange(const timespec* deadline) {
  const int result = deadline == nullptr ? pthread_cond_wait(&lock_.changed, &lock_.mutex)
                                         : pthread_cond_timedwait(&lock_.changed, &lock_.mutex, deadline);
  if (result == EOWNERDEAD) pthread_mutex_consistent(&lock_.mutex);
  // True also for a spurious wakeup, so callers test their condition in a loop.
  return result != ETIMEDOUT;
}

timespec DeadlineAfter(clockid_t clock, uint32_t timeout_ms) {
  timespec now{};
  clock_gettime(clock, &now);
  now.tv_sec += static_cast<time_t>(timeout_ms / 1000);
  now.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
  // One carry is enough: 1500 ms at 0.7 s past a second gives 1,200,000,000 ns, which becomes one
  // more second and 200,000,000 ns.
  if (now.tv_nsec >= 1000000000L) {
    now.tv_sec += 1;
    now.tv_nsec -= 1000000000L;
  }
  return now;
}

}  // namespace platform::objects
