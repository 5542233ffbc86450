// Wall-clock and monotonic time of the host, replaceable so tests can drive time.
#pragma once

#include <cstdint>

namespace platform {

// A calendar date and time of day in the machine's local time zone.
struct LocalDateTime {
  int32_t year = 1970;
  int32_t month = 1;  // 1..12
  int32_t day = 1;    // 1..31
  int32_t hour = 0;   // 0..23
  int32_t minute = 0;
  int32_t second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds of a monotonic clock; wraps at 2^32, compare with WrapSafeBefore.
  virtual uint32_t MonotonicMs() = 0;
  virtual LocalDateTime LocalNow() = 0;
  // QueryPerformanceCounter: a monotonic count in ticks of
  // PerformanceFrequency() per second (10 MHz, as current Windows gives).
  virtual int64_t PerformanceCounter();
  virtual int64_t PerformanceFrequency() { return 10000000; }
  // GetSystemTime and GetLocalTime as FILETIMEs: 100-ns units since
  // 1601-01-01, of UTC and of the machine's local time.
  virtual uint64_t SystemFileTime();
  virtual uint64_t LocalFileTime();
};

// The clock in use: the system clock unless a test installed another.
Clock& GetClock();
// Installs a clock (not owned); nullptr restores the system clock.
void SetClock(Clock* clock);

// A clock that only moves when told to; for tests.
class ManualClock final : public Clock {
 public:
  uint32_t MonotonicMs() override { return ms_; }
  LocalDateTime LocalNow() override { return now_; }
  int64_t PerformanceCounter() override { return int64_t{ms_} * 10000; }
  void Advance(uint32_t ms) { ms_ += ms; }
  void SetMs(uint32_t ms) { ms_ = ms; }
  void SetLocalNow(const LocalDateTime& now) { now_ = now; }
  uint64_t SystemFileTime() override { return system_file_time_; }
  uint64_t LocalFileTime() override { return local_file_time_; }
  void SetFileTimes(uint64_t system, uint64_t local) {
    system_file_time_ = system;
    local_file_time_ = local;
  }

 private:
  uint32_t ms_ = 0;
  LocalDateTime now_{};
  uint64_t system_file_time_ = 0;
  uint64_t local_file_time_ = 0;
};

// The processor's time-stamp counter (RDTSC) where the processor has one;
// elsewhere the performance counter.
uint64_t ProcessorTimeStamp();

// True when time stamp a lies before b on a 32-bit millisecond counter that may
// wrap, as long as the two are less than 2^31 ms apart.
constexpr bool WrapSafeBefore(uint32_t a, uint32_t b) {
  return static_cast<int32_t>(a - b) < 0;
}

}  // namespace platform
