// The simulated kernel's patient mutex.
#include "simkernel/kernel_lock.h"

#include <thread>

#include "platform/system_thread.h"

namespace vemrel {
namespace {

constexpr auto kGiveWayStep = std::chrono::microseconds(50);

std::int64_t steadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The patient wait for the mutex, on the system clock: its timed lock is
// the one the thread sanitizer follows (it takes a lock on the steady
// clock's variant for none, and its unlock for a fault). A step back of the
// system clock holds the thread's claim back as long as the step: it waits
// as at a plain mutex meanwhile.
bool lockWithin(std::timed_mutex& mutex, std::chrono::milliseconds patience) {
  return mutex.try_lock_until(std::chrono::system_clock::now() + patience);
}

}  // namespace

void PatientMutex::lock() {
  if (waiting_long_.load(std::memory_order_acquire) != 0) giveWay();
  if (lockWithin(mutex_, kPatience)) return;
  waiting_long_.fetch_add(1, std::memory_order_acq_rel);
  do {
    // Only ever later: two long waiters renew it side by side.
    const std::int64_t until = steadyNow() + std::chrono::nanoseconds(kGiveWay).count();
    std::int64_t claimed = give_way_until_.load(std::memory_order_relaxed);
    while (claimed < until && !give_way_until_.compare_exchange_weak(claimed, until, std::memory_order_release)) {
    }
  } while (!lockWithin(mutex_, kPatience));
  waiting_long_.fetch_sub(1, std::memory_order_acq_rel);
}

void PatientMutex::giveWay() {
  // No unwind out of the wait: a lock may be taken where none may pass,
  // and std::mutex, which this stands for, is no cancellation point.
  const platform::TerminationDeferral deferral;
  while (waiting_long_.load(std::memory_order_acquire) != 0 &&
         steadyNow() < give_way_until_.load(std::memory_order_acquire)) {
    std::this_thread::sleep_for(kGiveWayStep);
  }
}

}  // namespace vemrel
