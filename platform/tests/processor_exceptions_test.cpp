// Tests of the guard against processor exceptions: the Windows codes of
// access violations and divisions by zero, nesting, exceptions passing
// through, per-thread guards, and faults outside every guard.
#include "platform/processor_exceptions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <thread>

#include "fault_triggers.h"

namespace platform {
namespace {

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
