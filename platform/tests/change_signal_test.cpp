// Tests of the change signal: a waiter wakes with the change, never misses
// one made before it waits, ends its wait at the deadline, and a terminated
// thread waiting on it ends there.
#include "platform/change_signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/system_thread.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(ChangeSignalTest, AWaiterWakesWithTheChangeOfAnotherThread) {
  ChangeSignal signal;
  std::atomic<bool> ready{false};
  std::atomic<bool> woke{false};
  std::thread waiter([&] {
    for (;;) {
      const uint32_t seen = signal.Seen();
      if (ready) break;
      EXPECT_TRUE(signal.WaitPast(seen));
    }
    woke = true;
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(woke);
  ready = true;
  signal.Notify();
  waiter.join();
  EXPECT_TRUE(woke);
}

// The change came between the waiter's look at the count and its wait:
// the wait ends at once instead of sleeping through it.
TEST(ChangeSignalTest, AChangeBeforeTheWaitIsNotMissed) {
  ChangeSignal signal;
  const uint32_t seen = signal.Seen();
  signal.Notify();
  EXPECT_TRUE(signal.WaitPast(seen, std::chrono::steady_clock::now() + 60s));
  EXPECT_NE(signal.Seen(), seen);
}

TEST(ChangeSignalTest, AWaitEndsAtItsDeadlineWithoutAChange) {
  ChangeSignal signal;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(signal.WaitPast(signal.Seen(), start + 30ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

// A routine's thread waiting for its next call is ended by a termination
// there, its frames unwound, as inside any blocking call of the system.
TEST(ChangeSignalTest, ATerminatedThreadEndsInItsWait) {
  ChangeSignal signal;
  std::atomic<bool> waiting{false};
  std::atomic<bool> unwound{false};
  auto thread = SystemThread::Create(
      [&] {
        struct Flag {
          std::atomic<bool>& flag;
          ~Flag() { flag = true; }
        } on_unwind{unwound};
        waiting = true;
        for (;;) signal.WaitPast(signal.Seen());
        return 0u;
      },
      false, kThreadPriorityNormal);
  ASSERT_TRUE(thread);
  while (!waiting) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(thread->Terminate(7), TerminateOutcome::kEnded);
  EXPECT_TRUE(thread->Wait(5000));
  EXPECT_EQ(thread->ExitCode(), 7u);
  EXPECT_TRUE(unwound);
}

}  // namespace
}  // namespace platform
