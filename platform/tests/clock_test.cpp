// Tests of the clock service: installing a test clock, the system clock's fields.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>

namespace platform {
namespace {

// Checks the clock service through GetClock, with a ManualClock put in its place and with the
// system clock held against independent readings, and checks the ordering of 32-bit counts that
// wrap. SetClock keeps a pointer to the test's local clock, so the first test has to remove it
// before returning; the later tests rely on GetClock being the system clock.
TEST(ClockTest, InstalledClockIsUsedUntilRemoved) {
  ManualClock manual;
  manual.SetMs(0xFFFFFFF0u);
  SetClock(&manual);
  EXPECT_EQ(&GetClock(), &manual);
  manual.Advance(0x20);
  // 0xFFFFFFF0 + 0x20 is 0x100000010, of which 32 bits keep 0x10.
  EXPECT_EQ(GetClock().MonotonicMs(), 0x10u);  // wrapped
  SetClock(nullptr);
  EXPECT_NE(&GetClock(), &manual);
}

TEST(ClockTest, SystemMonotonicClockAdvances) {
  Clock& system = GetClock();
  const uint32_t before = system.MonotonicMs();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const uint32_t after = system.MonotonicMs();
  // Unsigned subtraction stays right if the count wraps between the readings. The bound lies below
  // the 20 ms slept to allow for a coarse clock.
  EXPECT_GE(after - before, 15u);
  EXPECT_LT(after - before, 5000u);
}

void ExpectLocalNowMatches(const char* tz, int32_t hour_offset) {
  setenv("TZ", tz, 1);
  tzset();
  // Read until no second boundary fell between the reference and LocalNow.
  std::time_t reference = 0;
  LocalDateTime now;
  // Starting after at -1 makes it differ from reference, so the body runs at least once.
  for (std::time_t after = -1; reference != after;) {
    reference = std::time(nullptr);
    now = GetClock().LocalNow();
    after = std::time(nullptr);
  }
  // Shifting the count and reading it as UTC gives the expected local fields without using TZ:
  // three hours add 10800 seconds.
  std::time_t shifted = reference + hour_offset * 3600;
  std::tm expected{};
  gmtime_r(&shifted, &expected);
  EXPECT_EQ(now.year, expected.tm_year + 1900) << tz;
  EXPECT_EQ(now.month, expected.tm_mon + 1) << tz;
  EXPECT_EQ(now.day, expected.tm_mday) << tz;
  EXPECT_EQ(now.hour, expected.tm_hour) << tz;
  EXPECT_EQ(now.minute, expected.tm_min) << tz;
  EXPECT_EQ(now.second, expected.tm_sec) << tz;
}

TEST(ClockTest, LocalNowGivesCalendarFieldsInTheLocalZone) {
  ExpectLocalNowMatches("UTC0", 0);
  ExpectLocalNowMatches("XST-3", 3);  // POSIX signs: three hours east of UTC
}

TEST(ClockTest, WrapSafeBeforeAcrossTheWrap) {
  struct Case {
    uint32_t a, b;
    bool before;
  };
  const Case cases[] = {
      {1, 2, true},           {2, 1, false},          {5, 5, false},
      {0xFFFFFFF0u, 0x10, true}, {0x10, 0xFFFFFFF0u, false},
      {0, 0x7FFFFFFFu, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapSafeBefore(c.a, c.b), c.before) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace platform
