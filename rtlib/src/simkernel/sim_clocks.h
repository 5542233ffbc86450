// SimClocks: the simulated kernel's clocks and busy-wait delay (requests
// 369-379) and their kernel-side functions, which kernel-mode code reaches
// directly. Clock 11, the machine time, is the platform's monotonic
// performance counter in 100-ns units; clock 2 is the processor's
// time-stamp counter at its measured frequency.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "base/error_codes.h"
#include "base/kernel_request.h"

namespace vemrel {

inline constexpr std::uint32_t kRequestCalibrateMachineTime = 369;
inline constexpr std::uint32_t kRequestSetLocalTime = 375;
inline constexpr std::uint32_t kRequestGetClock = 376;
inline constexpr std::uint32_t kRequestGetClockSource = 377;
inline constexpr std::uint32_t kRequestSetClockSource = 378;
inline constexpr std::uint32_t kRequestMicroDelay = 379;

inline constexpr std::uint32_t kClockTimeStamp = 2;
inline constexpr std::uint32_t kClockSystemTicks = 10;
inline constexpr std::uint32_t kClockMachineTime = 11;
inline constexpr std::uint32_t kClockAbsoluteTime = 12;
inline constexpr std::uint32_t kClockSystemTime = 17;
inline constexpr std::uint32_t kHighestClock = 64;

// The clock-source record as the kernel writes it for request 377.
struct ClockSource {
  std::uint8_t kernel_bytes[7];
  std::uint8_t flags;  // kClockSourceTimeStamp: the processor's counter, readable in user mode
  std::uint64_t frequency;  // ticks per second
  std::uint8_t more_kernel_bytes[8];
};
static_assert(sizeof(ClockSource) == 24);
inline constexpr std::uint8_t kClockSourceTimeStamp = 0x02;

// What the counter's frequency is measured with: the counter, a steady clock
// in nanoseconds, and the wait between the two readings.
struct TimeStampClocks {
  std::function<std::uint64_t()> counter;
  std::function<std::int64_t()> nanoseconds;
  std::function<void()> wait;
};

class SimClocks {
 public:
  ErrorCode serve(std::uint32_t number, KernelRequest& request);

  // The kernel side of BV_getClock and BV_microDelay.
  ErrorCode readClock(std::uint32_t clock_id, std::uint64_t& value) const;
  static void busyWait(std::uint32_t delay);

  // Ticks per second of the time-stamp counter, measured against the
  // monotonic clock on first use.
  static std::uint64_t timeStampFrequency();
  static std::uint64_t measureFrequency(const TimeStampClocks& clocks);

 private:
  mutable std::mutex mutex_;
  // Local time minus UTC in 100-ns units, as request 375 last set it.
  std::int64_t local_offset_ = 0;
};

}  // namespace vemrel
