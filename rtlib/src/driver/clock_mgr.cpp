// The clock manager's activation and the microsecond delay.
#include "driver/clock_mgr.h"

#include <algorithm>
#include <limits>

#include "driver/driver.h"
#include "driver/rtx_plus_mgr.h"
#include "platform/clock.h"
#include "simkernel/sim_clocks.h"
#include "vemrel/vemrel.h"

namespace vemrel {
namespace {

// Delays the caller in units of 100 ns, by spinning on the time stamp counter when the delay is
// short and calibrated, otherwise by a driver request. Activation registers the clock exports,
// sends the local time offset and measures the costs that both paths subtract. Those costs and the
// tick table are shared through g_calibration.
constexpr std::uint64_t kUnitsPerSecond = 10000000;
constexpr std::uint32_t kFastPathLimit = 10000;  // 1 ms
constexpr std::int64_t kUnitsPerMinute = 600000000;
constexpr int kCalibrationRounds = 1000;

DelayCalibration g_calibration;

// Unsigned differences of these low halves stay right across a wrap while the interval is below
// 2^32 ticks.
std::uint32_t lowTimeStamp() { return static_cast<std::uint32_t>(platform::ProcessorTimeStamp()); }

// The smallest counter difference around measured() in kCalibrationRounds tries.
template <class Measured>
std::uint32_t smallestCost(Measured measured) {
  // Taking the minimum discards rounds lengthened by an interruption; the first round replaces
  // this start value.
  std::uint32_t smallest = std::numeric_limits<std::uint32_t>::max();
  for (int round = 0; round < kCalibrationRounds; ++round) {
    const std::uint32_t before = lowTimeStamp();
    measured();
    smallest = std::min(smallest, lowTimeStamp() - before);
  }
  return smallest;
}

}  // namespace

std::uint64_t mulDiv64(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  if (c == 0) return 0;
  // The product of two 64-bit values can need 128 bits; only the quotient is cut to 64.
  __extension__ using Product = unsigned __int128;
  const Product product = static_cast<Product>(a) * b;
  return static_cast<std::uint64_t>(product / c);
}

std::int64_t localTimeOffset(std::uint64_t utc, std::uint64_t local) {
  const auto difference = static_cast<std::int64_t>(local - utc);
  const std::int64_t seconds = difference / static_cast<std::int64_t>(kUnitsPerSecond);
  // Rounding to the nearest minute absorbs the gap between the two clock readings: 3599 s gives
  // 3629 / 60 = 60 minutes, and -3601 s gives -60.
  const std::int64_t minutes = (seconds >= 0 ? seconds + 30 : seconds - 30) / 60;
  return minutes * kUnitsPerMinute;
}

DelayCalibration& delayCalibration() { return g_calibration; }

void tscDelay(std::uint32_t delay) {
  std::uint32_t ticks = 0;
  // Each power of two is used at most once, so the delay must stay below 16384; microDelay passes
  // at most 10000. A delay of 8192 takes entry 0 alone.
  for (int entry = 0; entry < DelayCalibration::kTableEntries; ++entry) {
    const std::uint32_t power = 8192u >> entry;
    if (delay >= power) {
      delay -= power;
      ticks += g_calibration.table[entry];
    }
  }
  // This return also keeps the subtraction below from wrapping.
  if (ticks <= g_calibration.fast_path_cost) return;
  const std::uint32_t wait = ticks - g_calibration.fast_path_cost;
  const std::uint32_t start = lowTimeStamp();
  while (lowTimeStamp() - start < wait) {
  }
}

ErrorCode microDelay(std::uint32_t delay) {
  // The acquire pairs with the release store of true, so a thread that sees the flag also sees the
  // table filled before it.
  if (delay <= kFastPathLimit && g_calibration.calibrated.load(std::memory_order_acquire)) {
    tscDelay(delay);
    return 0;
  }
  const std::uint32_t overhead = g_calibration.request_overhead;
  KernelRequest request;
  // The request's own cost counts towards the delay: 50000 with an overhead of 30 asks for 49970,
  // and a shorter delay than the overhead asks for 0.
  request.words[1] = delay > overhead ? delay - overhead : 0;
  ClockMgr* clocks = ClockMgr::instanceOrNull();
  return clocks != nullptr ? clocks->devIoControl(request, kRequestMicroDelay) : kDriverNotOpened;
}

void ClockMgr::activate(bool on) {
  if (on == isActive()) return;
  if (on) {
    registerKernelCallables(*getDriver(), {
                                              {"BV_getSystemTicks", reinterpret_cast<void*>(&BV_getSystemTicks), 121},
                                              {"BV_getSystemTime", reinterpret_cast<void*>(&BV_getSystemTime), 122},
                                              {"BV_getMachineTime", reinterpret_cast<void*>(&BV_getMachineTime), 123},
                                              {"BV_getAbsTime", reinterpret_cast<void*>(&BV_getAbsTime), 124},
                                              {"BV_getClock", reinterpret_cast<void*>(&BV_getClock), 125},
                                              {"BV_microDelay", reinterpret_cast<void*>(&BV_microDelay), 128},
                                          });
    sendLocalTimeOffset();
    calibrateTimeStampCounter();
  }
  // The base class is switched last, so an exception from a step above leaves it unswitched.
  Manager::activate(on);
}

void ClockMgr::sendLocalTimeOffset() {
  platform::Clock& clock = platform::GetClock();
  const std::uint64_t utc = clock.SystemFileTime();
  // A negative offset travels as its two's complement, split into 32-bit halves like the time.
  const auto offset = static_cast<std::uint64_t>(localTimeOffset(utc, clock.LocalFileTime()));
  KernelRequest request;
  request.words[1] = 0;
  request.words[2] = utc & 0xFFFFFFFFu;
  request.words[3] = utc >> 32;
  request.words[4] = offset & 0xFFFFFFFFu;
  request.words[5] = offset >> 32;
  devIoControlThrow(request, kRequestSetLocalTime);
}

void ClockMgr::calibrateTimeStampCounter() {
  ClockSource source{};
  KernelRequest request;
  request.words[1] = reinterpret_cast<std::uintptr_t>(&source);
  request.words[2] = kClockTimeStamp;
  // Without a usable time stamp source the calibration stays as it was.
  if (devIoControl(request, kRequestGetClockSource) != 0 || (source.flags & kClockSourceTimeStamp) == 0) return;
  const std::uint64_t frequency = source.frequency;

  // At 3 GHz entry 0 is 8192 * 300 = 2457600 ticks, and each further entry is half the one before.
  const auto entry0 = static_cast<std::uint32_t>(mulDiv64(8192, frequency, kUnitsPerSecond));
  for (int entry = 0; entry < DelayCalibration::kTableEntries; ++entry) g_calibration.table[entry] = entry0 >> entry;
  const std::uint32_t read_overhead = smallestCost([] {});

  // While the flag is false microDelay(0) takes the request path, so the next line measures a
  // whole request.
  g_calibration.calibrated.store(false, std::memory_order_release);
  const std::uint32_t request_cost = smallestCost([] { microDelay(0); });
  // Stored in delay units: 6000 ticks at 3 GHz become 20.
  g_calibration.request_overhead = static_cast<std::uint32_t>(mulDiv64(request_cost, kUnitsPerSecond, frequency));
  g_calibration.calibrated.store(true, std::memory_order_release);
  // With the flag set the same call takes the spin path, where zero ticks return before the wait,
  // leaving the bare call cost.
  g_calibration.fast_path_cost = smallestCost([] { microDelay(0); }) + read_overhead;
}

}  // namespace vemrel
