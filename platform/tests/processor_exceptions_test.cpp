// Tests of the guard against processor exceptions: the Windows codes of
// access violations and divisions by zero, nesting, exceptions passing
// through, per-thread guards, and faults outside every guard.
#include "platform/processor_exceptions.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fault_triggers.h"
#include "support/abandoned_frames.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(ProcessorExceptionsTest, FaultsBecomeWindowsCodes) {
  auto fault = RunGuarded([] { fault_triggers::WriteTo(16); });
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->code, kExceptionAccessViolation);
  EXPECT_EQ(fault->address, reinterpret_cast<void*>(16));
  fault = RunGuarded([] { fault_triggers::Divide(1, 0); });
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->code, kExceptionIntegerDivideByZero);
  EXPECT_FALSE(RunGuarded([] { fault_triggers::Divide(6, 3); }));
}

TEST(ProcessorExceptionsTest, GuardsNestAndLetExceptionsThrough) {
  int after_inner = 0;
  const auto outer = RunGuarded([&] {
    const auto inner = RunGuarded([] { fault_triggers::Divide(1, 0); });
    EXPECT_TRUE(inner);
    ++after_inner;
    fault_triggers::WriteTo(8);
  });
  EXPECT_EQ(after_inner, 1);
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer->code, kExceptionAccessViolation);
  EXPECT_THROW(RunGuarded([] { throw std::runtime_error("passes"); }), std::runtime_error);
  EXPECT_TRUE(RunGuarded([] { fault_triggers::WriteTo(8); }));  // the guard survived the exception
}

TEST(ProcessorExceptionsTest, EachThreadHasItsOwnGuard) {
  std::optional<ProcessorFault> seen[2];
  std::thread first([&] { seen[0] = RunGuarded([] { fault_triggers::Divide(1, 0); }); });
  std::thread second([&] { seen[1] = RunGuarded([] { fault_triggers::WriteTo(24); }); });
  first.join();
  second.join();
  ASSERT_TRUE(seen[0] && seen[1]);
  EXPECT_EQ(seen[0]->code, kExceptionIntegerDivideByZero);
  EXPECT_EQ(seen[1]->code, kExceptionAccessViolation);
}

// Whether another thread can take the mutex now (the fault's thread may
// not ask: a second lock of its own mutex would not come back).
bool FreeForAnotherThread(std::timed_mutex& mutex) {
  bool taken = false;
  std::thread([&] {
    taken = mutex.try_lock();
    if (taken) mutex.unlock();
  }).join();
  return taken;
}

// A lock held across code that faults is released by the fault's jump,
// which skips the lock's own end; so are both holds of a recursive mutex.
TEST(ProcessorExceptionsTest, AFaultsJumpReleasesTheLocksTheSkippedFramesHeld) {
  std::timed_mutex plain;
  std::recursive_mutex recursive;
  static FaultReleasedMutex<std::timed_mutex> only_released;  // outlives a thread a failure leaves waiting on it
  const auto fault = RunGuarded([&] {
    const FaultReleasedLock first(plain);
    const FaultReleasedLock outer(recursive);
    const FaultReleasedLock inner(recursive);
    const FaultReleasedLock wrapped(only_released);
    fault_triggers::WriteTo(8);
  });
  ASSERT_TRUE(fault);
  EXPECT_TRUE(FreeForAnotherThread(plain));
  bool recursive_free = false;
  std::thread([&] {
    recursive_free = recursive.try_lock();
    if (recursive_free) recursive.unlock();
  }).join();
  EXPECT_TRUE(recursive_free);
  // The wrapped mutex is taken only through its lock: another thread's
  // comes back (waited for within a bound only a held mutex reaches).
  std::atomic<bool> taken{false};
  std::thread other([&] {
    const FaultReleasedLock lock(only_released);
    taken = true;
  });
  for (int waited_ms = 0; waited_ms < 30000 && !taken; ++waited_ms) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(taken);
  if (taken) {
    other.join();
  } else {
    other.detach();  // blocked for good on the mutex the fault left held
  }
}

// What the frames a fault skips held stays allocated, unreachable: a test
// that provokes the fault leaves it out of the address sanitizer's leak
// check around the faulting call, and a leak after that window is counted.
TEST(ProcessorExceptionsTest, WhatTheSkippedFramesHeldIsLeftOutOfTheLeakCheckOnlyAroundTheFault) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the leak check is the address sanitizer's";
#else
  // The leak check's answer in a child: 1 when it found a leak.
  const auto leaks_found = [](bool fault_inside_the_window) {
    const pid_t child = fork();
    if (child == 0) {
      const auto fault = [] {
        return RunGuarded([] {
          const std::string held(256, 'x');
          fault_triggers::WriteTo(8);
        });
      };
      bool faulted = false;
      if (fault_inside_the_window) {
        const torvik_test::FaultAbandonsFrames abandoned;
        faulted = fault().has_value();
      } else {
        { const torvik_test::FaultAbandonsFrames closed; }
        faulted = fault().has_value();
      }
      _exit(faulted ? __lsan_do_recoverable_leak_check() : 90);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(leaks_found(true), 0);
  EXPECT_EQ(leaks_found(false), 1);
#endif
}

// The releases run latest first, each once; one ended before the fault
// (an unlock, an end in another order) is not run; an inner guard's fault
// runs only what was registered under it; outside every guard nothing is
// registered; a release that faults itself is not run again, and the
// others still run.
TEST(ProcessorExceptionsTest, FaultReleasesRunLatestFirstAndOnlyWhileTheyLive) {
  static std::vector<std::string> order;
  order.clear();
  const auto note = [](void* name) { order.push_back(static_cast<const char*>(name)); };
  static const char kFirst[] = "first";
  static const char kSecond[] = "second";
  static const char kEnded[] = "ended";
  static const char kInner[] = "inner";
  const auto fault = RunGuarded([&] {
    const FaultRelease first(note, const_cast<char*>(kFirst));
    std::optional<FaultRelease> ended;
    ended.emplace(note, const_cast<char*>(kEnded));
    const FaultRelease second(note, const_cast<char*>(kSecond));
    ended.reset();  // out of order: its place stays empty
    const auto inner = RunGuarded([&] {
      const FaultRelease in_inner(note, const_cast<char*>(kInner));
      fault_triggers::Divide(1, 0);
    });
    EXPECT_TRUE(inner);
    EXPECT_EQ(order, std::vector<std::string>{"inner"});
    fault_triggers::WriteTo(8);
  });
  ASSERT_TRUE(fault);
  EXPECT_EQ(order, (std::vector<std::string>{"inner", "second", "first"}));

  order.clear();
  EXPECT_FALSE(RunGuarded([&] { const FaultRelease lived(note, const_cast<char*>(kFirst)); }));
  { const FaultRelease unguarded(note, const_cast<char*>(kFirst)); }
  EXPECT_TRUE(order.empty());

  const auto faulting_release = RunGuarded([&] {
    const FaultRelease first(note, const_cast<char*>(kFirst));
    const FaultRelease faulting([](void*) { fault_triggers::WriteTo(16); }, nullptr);
    fault_triggers::WriteTo(8);
  });
  ASSERT_TRUE(faulting_release);
  EXPECT_EQ(order, std::vector<std::string>{"first"});
}

void EarlierHandler(int) {
  static const char kText[] = "earlier handler\n";
  (void)!write(STDERR_FILENO, kText, sizeof kText - 1);
  _exit(3);
}

// A fault outside every guard reaches the handler that was there before the
// first guard, as a virtual machine's handler must.
TEST(ProcessorExceptionsDeathTest, UnguardedFaultGoesToTheEarlierHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::signal(SIGFPE, EarlierHandler);
        (void)RunGuarded([] {});
        fault_triggers::Divide(1, 0);
      },
      ::testing::ExitedWithCode(3), "earlier handler");
}

// Inside a guard, code run unguarded faults past the guard; the guard holds again after it.
TEST(ProcessorExceptionsDeathTest, UnguardedCodeInsideAGuardFaultsPastIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::signal(SIGFPE, EarlierHandler);
        (void)RunGuarded([] { RunUnguarded([] { fault_triggers::Divide(1, 0); }); });
      },
      ::testing::ExitedWithCode(3), "earlier handler");
  const auto fault = RunGuarded([] {
    RunUnguarded([] {});
    fault_triggers::WriteTo(8);
  });
  EXPECT_TRUE(fault);
}

}  // namespace
}  // namespace platform
