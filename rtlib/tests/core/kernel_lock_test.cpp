// Tests of the simulated kernel's patient mutex: a thread that has waited
// gets the mutex before one that gives it back and asks again, one that
// stops waiting holds nobody back for good, and no termination unwinds out
// of the way given.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "platform/system_thread.h"
#include "simkernel/kernel_lock.h"

namespace vemrel::test::patient_mutex {
namespace {

bool waitFor(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void holdFor(std::chrono::microseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) {
  }
}

TEST(PatientMutexTest, AThreadThatAsksAgainAtOnceComesAfterTheOneThatWaits) {
  PatientMutex mutex;
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  // Holds the mutex 2 ms a round and asks again the moment it gives it back,
  // as a routine that reads a slow port in a loop.
  std::thread hammer([&] {
    while (!stop) {
      mutex.lock();
      ++rounds;
      holdFor(std::chrono::milliseconds(2));
      mutex.unlock();
    }
  });
  ASSERT_TRUE(waitFor([&] { return rounds > 0; }));
  const int before = rounds;
  mutex.lock();
  const int rounds_while_waiting = rounds - before;
  mutex.unlock();
  stop = true;
  hammer.join();
  // The round that held it as the wait began, and at most one that took it
  // after a late wake-up on a busy machine; a plain mutex lets hundreds by.
  EXPECT_LE(rounds_while_waiting, 3);
  // Once the thread that waited has had it, nobody gives way any more.
  EXPECT_EQ(mutex.waitingLong(), 0u);
}

TEST(PatientMutexTest, AThreadSuspendedWhileItWaitsLongHoldsNobodyBackForGood) {
  PatientMutex mutex;
  mutex.lock();
  std::atomic<bool> suspended_has_it{false};
  auto suspended = platform::SystemThread::Create(
      [&]() -> uint32_t {
        mutex.lock();
        suspended_has_it = true;
        mutex.unlock();
        return 0;
      },
      false, 0);
  ASSERT_NE(suspended, nullptr);
  ASSERT_TRUE(waitFor([&] { return mutex.waitingLong() == 1; }));
  ASSERT_EQ(suspended->Suspend(), 0);
  mutex.unlock();  // given way to the suspended thread, for a while

  std::atomic<bool> next_had_it{false};
  std::thread next([&] {
    mutex.lock();
    next_had_it = true;
    mutex.unlock();
  });
  EXPECT_TRUE(waitFor([&] { return next_had_it.load(); }));
  EXPECT_FALSE(suspended_has_it);
  suspended->Resume();
  EXPECT_TRUE(suspended->Wait(20000));
  EXPECT_TRUE(suspended_has_it);
  EXPECT_EQ(mutex.waitingLong(), 0u);  // nobody gives way to it any more
  if (next_had_it) {
    next.join();
  } else {
    next.detach();  // stuck for good: the test has failed
  }
}

// A lock taken where no unwind may pass, as in a destructor.
void lockAndUnlock(PatientMutex& mutex, std::atomic<bool>& had_it) noexcept {
  mutex.lock();
  had_it = true;
  mutex.unlock();
}

TEST(PatientMutexTest, ATerminationNeverUnwindsOutOfTheWayGiven) {
  PatientMutex mutex;
  mutex.lock();
  std::atomic<bool> first_had_it{false};
  std::thread first([&] { lockAndUnlock(mutex, first_had_it); });
  ASSERT_TRUE(waitFor([&] { return mutex.waitingLong() == 1; }));
  std::atomic<bool> asking{false};
  std::atomic<bool> had_it{false};
  auto thread = platform::SystemThread::Create(
      [&]() -> uint32_t {
        {
          // As inside an export: stopped only as it leaves.
          const platform::ThreadParkZone library(false);
          asking = true;
          lockAndUnlock(mutex, had_it);  // gives way to the first
        }
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // to be cancelled in
      },
      false, 0);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(waitFor([&] { return asking.load(); }));
  // Cancelled as it gives way, or before: an unwind out of the way given
  // would leave the noexcept function and end the whole process.
  thread->Terminate(5);
  mutex.unlock();
  first.join();
  EXPECT_TRUE(first_had_it);
  EXPECT_TRUE(waitFor([&] { return had_it.load(); }));
  std::atomic<bool> next_had_it{false};
  lockAndUnlock(mutex, next_had_it);
  EXPECT_TRUE(next_had_it);
}

// As with the std::mutex it stands for, the thread that takes the mutex next
// may destroy it once it has given it back: the thread before touches it no
// more after its unlock. A round's destruction races with a touch after it
// only now and then, so the rounds are many; the thread sanitizer sees the
// race in every round.
TEST(PatientMutexTest, TheThreadThatTakesItNextMayDestroyIt) {
  for (int round = 0; round < 200; ++round) {
    auto mutex = std::make_unique<PatientMutex>();
    mutex->lock();
    std::atomic<bool> other_has_it{false};
    std::thread other([&] {
      mutex->lock();
      other_has_it = true;
      mutex->unlock();
    });
    EXPECT_TRUE(waitFor([&] { return mutex->waitingLong() == 1; }));
    mutex->unlock();
    if (!waitFor([&] { return other_has_it.load(); })) {
      other.detach();  // stuck for good: the test has failed
      static_cast<void>(mutex.release());
      FAIL() << "round " << round;
    }
    mutex->lock();
    mutex->unlock();
    mutex.reset();
    other.join();
  }
}

}  // namespace
}  // namespace vemrel::test::patient_mutex
