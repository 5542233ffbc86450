// ChangeSignal: a count that threads wait on until it moves, moved without a
// lock. Notify counts one change and wakes the waiters, with no system call
// while none waits, so a time-critical thread can wake a thread of normal
// priority without ever waiting for it (a condition variable would make
// both take one mutex, which a preempted thread of normal priority may
// hold). A waiter takes the count first, then looks at what it waits for,
// then waits past the count it took:
//
//   for (;;) {
//     const uint32_t seen = signal.Seen();
//     if (ready()) break;
//     signal.WaitPast(seen, deadline);
//   }
//
// so that a change made before the other side's Notify is never missed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace platform {

class ChangeSignal {
 public:
  using Deadline = std::optional<std::chrono::steady_clock::time_point>;

  uint32_t Seen() const { return count_.load(std::memory_order_seq_cst); }
  // Returns once the count is no longer seen (now and then without a
  // change: the caller looks again); false when the deadline came first. A
  // cancellation point: SystemThread::Terminate ends a thread waiting here.
  bool WaitPast(uint32_t seen, Deadline deadline = std::nullopt);
  // Any thread, any priority: an atomic add, and a system call only while a
  // thread waits. Never blocks.
  void Notify();

 private:
  std::atomic<uint32_t> count_{0};
  std::atomic<uint32_t> waiters_{0};
};

}  // namespace platform
