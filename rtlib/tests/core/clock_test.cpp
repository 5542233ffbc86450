// Tests of the clocks, the clock sources, the local-time offset that the
// clock manager hands the kernel, and the microsecond delay's two paths.
#include <chrono>

#include "base/kernel_mode.h"
#include "driver/clock_mgr.h"
#include "driver_fixture.h"
#include "platform/clock.h"
#include "simkernel/sim_clocks.h"

namespace vemrel::test {
namespace {

constexpr uint32_t kNullPointer = 0x10061000;
constexpr uint32_t kBadClock = 0x10062000;

class ClockTest : public DriverFixture {
 protected:
  ClockTest() { putKernelFile(); }
  ~ClockTest() override {
    BV_closeDriver();
    platform::SetClock(nullptr);
  }
  void open() {
    ASSERT_EQ(BV_openDriver(nullptr), 0u);
    clearRequestLog();
  }
  bool requested(uint32_t number) {
    const SimRequestLog log = requestLog();
    for (uint32_t i = 0; i < std::min<uint32_t>(log.count, kSimLogEntries); ++i) {
      if (log.numbers[i] == number) return true;
    }
    return false;
  }
};

TEST_F(ClockTest, ArgumentChecksAndTheKernelRoad) {
  open();
  uint64_t value = 0;
  EXPECT_EQ(BV_getClock(nullptr, 11), kNullPointer);
  EXPECT_EQ(BV_getClock(&value, 65), kBadClock);
  EXPECT_EQ(BV_getClockSource(nullptr, 2), kNullPointer);
  EXPECT_EQ(BV_getClockSource(&value, 65), kBadClock);
  EXPECT_FALSE(requested(kRequestGetClock));
  // Clock 64 is asked of the kernel, which has no such clock.
  EXPECT_NE(BV_getClock(&value, 64), 0u);
  EXPECT_TRUE(requested(kRequestGetClock));
}

TEST_F(ClockTest, MachineTimeIsTheMonotonicClockIn100NsUnits) {
  open();
  uint64_t first = 0;
  uint64_t second = 0;
  ASSERT_EQ(BV_getMachineTime(&first), 0u);
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(20)) {
  }
  ASSERT_EQ(BV_getClock(&second, 11), 0u);
  EXPECT_GE(second - first, 200000u);  // at least the 20 ms waited

  uint32_t frequency = 0;
  EXPECT_EQ(BV_calibrateMachineTime(&frequency, 0), 0u);
  EXPECT_EQ(frequency, 10000000u);
}

TEST_F(ClockTest, TimeStampCounterIsReadInPlaceOnceCalibrated) {
  open();
  ASSERT_TRUE(delayCalibration().calibrated);
  ClockSource source{};
  ASSERT_EQ(BV_getClockSource(&source, 2), 0u);
  EXPECT_TRUE(source.flags & kClockSourceTimeStamp);
  EXPECT_GT(source.frequency, 0u);
  EXPECT_EQ(delayCalibration().table[0], mulDiv64(8192, source.frequency, 10000000));
  EXPECT_EQ(delayCalibration().table[13], delayCalibration().table[0] >> 13);
  clearRequestLog();
  uint64_t stamp = 0;
  EXPECT_EQ(BV_getClock(&stamp, 2), 0u);
  EXPECT_NE(stamp, 0u);
  EXPECT_FALSE(requested(kRequestGetClock));
}

TEST_F(ClockTest, WithoutTimeStampSourceTheLibraryStaysUncalibrated) {
  // As in a process whose first activation finds no time-stamp counter.
  delayCalibration().calibrated = false;
  forceFailure(kRequestGetClockSource, kFunctionNotAvailable, 0, 1);
  open();
  EXPECT_FALSE(delayCalibration().calibrated);
  uint64_t stamp = 0;
  EXPECT_EQ(BV_getClock(&stamp, 2), 0u);
  EXPECT_TRUE(requested(kRequestGetClock));
  EXPECT_EQ(BV_microDelay(10), 0u);
  EXPECT_TRUE(requested(kRequestMicroDelay));
}

TEST_F(ClockTest, MicroDelayTakesTheFastPathUpTo1Ms) {
  open();
  EXPECT_EQ(BV_microDelay(10000), 0u);
  EXPECT_FALSE(requested(kRequestMicroDelay));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(BV_microDelay(10001), 0u);
  EXPECT_TRUE(requested(kRequestMicroDelay));
  // The kernel's wait is the delay less one request's overhead.
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited + std::chrono::nanoseconds(100 * delayCalibration().request_overhead), std::chrono::microseconds(1000));
}

TEST_F(ClockTest, FastPathWaitsAtLeastTheDelay) {
  open();
  const auto start = std::chrono::steady_clock::now();
  tscDelay(5000);  // 0.5 ms
  // The counter's measured frequency is exact to well under 10 %.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(450));
}

// A counter of 3 ticks per nanosecond beside a steady clock, both on one
// made-up time line; the process loses the processor for 5 ms at one read.
struct PreemptedClocks {
  std::int64_t now = 1000000;
  int reads = 0;
  int preempted_read = 0;
  TimeStampClocks clocks() {
    return {[this] { return static_cast<std::uint64_t>(3 * read()); }, [this] { return read(); },
            [this] { now += 20000000; }};
  }
  std::int64_t read() {
    const std::int64_t value = now;
    now += ++reads == preempted_read ? 5000000 : 30;
    return value;
  }
};

TEST(TimeStampFrequency, APreemptionBetweenTheClocksReadsIsNotCountedAsTime) {
  // Three reads a try (steady, counter, steady), 100 tries a reading: the
  // preemption falls before or after the counter's read in the first and the
  // last try of the start's reading and of the end's.
  for (const int preempted_read : {1, 2, 298, 299, 301, 302, 598, 599}) {
    PreemptedClocks preempted;
    preempted.preempted_read = preempted_read;
    const std::uint64_t frequency = SimClocks::measureFrequency(preempted.clocks());
    EXPECT_NEAR(static_cast<double>(frequency), 3e9, 3e6) << "preempted at read " << preempted_read;
  }
}

TEST_F(ClockTest, KernelModeReachesTheKernelSide) {
  open();
  const KernelModeScope kernel_mode;
  uint64_t value = 0;
  EXPECT_EQ(BV_getClock(&value, 11), 0u);
  EXPECT_NE(value, 0u);
  EXPECT_EQ(BV_microDelay(100), 0u);
  EXPECT_EQ(BV_getClock(nullptr, 11), kNullPointer);
}

TEST_F(ClockTest, LocalTimeOffsetIsRoundedToWholeMinutes) {
  constexpr uint64_t kUtc = 133000000000000000ull;
  constexpr int64_t kHour = 36000000000;
  struct Case {
    int64_t local_minus_utc;
    int64_t offset;
  };
  const Case cases[] = {
      {-kHour, -kHour}, {kHour, kHour}, {kHour + 290000000, kHour}, {kHour + 310000000, kHour + 600000000},
      {-kHour - 310000000, -kHour - 600000000}, {0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(localTimeOffset(kUtc, kUtc + static_cast<uint64_t>(c.local_minus_utc)), c.offset) << c.local_minus_utc;
  }
  // The kernel derives the local time (clock 17) from the offset.
  platform::ManualClock clock;
  clock.SetFileTimes(kUtc, kUtc - static_cast<uint64_t>(kHour));
  platform::SetClock(&clock);
  open();
  uint64_t utc = 0;
  uint64_t local = 0;
  ASSERT_EQ(BV_getAbsTime(&utc), 0u);
  ASSERT_EQ(BV_getSystemTime(&local), 0u);
  EXPECT_EQ(utc, kUtc);
  EXPECT_EQ(static_cast<int64_t>(local - utc), -kHour);
}

TEST_F(ClockTest, FailedLocalTimeRequestFailsTheOpen) {
  forceFailure(kRequestSetLocalTime, kFunctionNotAvailable, 0, 1);
  EXPECT_NE(BV_openDriver(nullptr), 0u);
}

TEST(MulDiv64, FullProductBeforeTheDivision) {
  EXPECT_EQ(mulDiv64(8192, 3000000000ull, 10000000), 2457600u);
  EXPECT_EQ(mulDiv64(1ull << 40, 1ull << 40, 1ull << 30), 1ull << 50);
  EXPECT_EQ(mulDiv64(1ull << 63, 4, 8), 1ull << 62);
  EXPECT_EQ(mulDiv64(5, 7, 0), 0u);
}

}  // namespace
}  // namespace vemrel::test
