// ClockMgr, the clock manager ("ClockMgr"), and the microsecond delay: at
// every activation it hands the kernel the local-time offset and calibrates
// the processor's time-stamp counter, so that short delays in user mode wait
// on the counter instead of asking the kernel.
#pragma once

#include <atomic>
#include <cstdint>

#include "driver/manager.h"

namespace vemrel {

// a * b / c over a 128-bit intermediate product, truncated to 64 bits; 0 when c is 0.
std::uint64_t mulDiv64(std::uint64_t a, std::uint64_t b, std::uint64_t c);

// Local minus UTC, both FILETIMEs, rounded to whole minutes, in 100-ns units.
std::int64_t localTimeOffset(std::uint64_t utc, std::uint64_t local);

// The process-wide calibration that the activation fills and the delay reads.
struct DelayCalibration {
  static constexpr int kTableEntries = 14;
  // Entry i: time-stamp-counter ticks of 8192 >> i units of 100 ns.
  std::uint32_t table[kTableEntries] = {};
  std::uint32_t fast_path_cost = 0;    // counter ticks a fast-path delay costs by itself
  std::uint32_t request_overhead = 0;  // one kernel delay request, in 100-ns units
  std::atomic<bool> calibrated{false};
};
DelayCalibration& delayCalibration();

// Busy-waits delay units of 100 ns on the counter (the calibrated fast path).
void tscDelay(std::uint32_t delay);

// BV_microDelay in user mode: the fast path up to 1 ms once calibrated,
// otherwise the kernel's busy wait (request 379) less its overhead.
ErrorCode microDelay(std::uint32_t delay);

class ClockMgr final : public ManagerInstance<ClockMgr> {
 public:
  static constexpr const char* kName = "ClockMgr";
  static constexpr ErrorCode kNumber = 0x18;
  static constexpr ErrorCode kErrorCategory = kClockCategory;
  static constexpr const char* kErrorNames[] = {"BVERROR_NO_RDTSC_AVAILABLE", nullptr};

  explicit ClockMgr(Driver* driver) : ManagerInstance(driver) {}

  void activate(bool on) override;

 private:
  void sendLocalTimeOffset();
  void calibrateTimeStampCounter();
};

}  // namespace vemrel
