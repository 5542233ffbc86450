// The simulated kernel's clocks and busy-wait delay.
#include "simkernel/sim_clocks.h"

#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

#include "platform/clock.h"
#include "simkernel/user_memory.h"

namespace vemrel {
namespace {

constexpr std::uint64_t kUnitsPerSecond = 10000000;
constexpr std::uint64_t kUnitsPerTick = 10000;  // system ticks of 1 ms

// Tries of one reading; the tightest bracket of them is kept.
constexpr int kBracketTries = 100;

// The counter and the steady clock's time at it: the middle of the tightest
// of kBracketTries brackets of two steady reads around the counter's read, so
// that a preemption between the two clocks' reads never counts as time the
// counter did not see (a 5 ms one in 20 ms made every fast delay 20 % short).
struct CounterReading {
  std::uint64_t count = 0;
  std::int64_t nanoseconds = 0;
};

CounterReading readCounter(const TimeStampClocks& clocks) {
  CounterReading best;
  std::int64_t tightest = std::numeric_limits<std::int64_t>::max();
  for (int attempt = 0; attempt < kBracketTries; ++attempt) {
    const std::int64_t before = clocks.nanoseconds();
    const std::uint64_t count = clocks.counter();
    const std::int64_t after = clocks.nanoseconds();
    if (after - before < tightest) {
      tightest = after - before;
      best = {count, before + (after - before) / 2};
    }
  }
  return best;
}

TimeStampClocks hostClocks() {
  // The host's steady clock rather than the platform clock, which a test may
  // hold still.
  using Steady = std::chrono::steady_clock;
  return {[] { return platform::ProcessorTimeStamp(); },
          [] { return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count(); },
          [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }};
}

std::uint64_t frequencyOf(std::uint32_t clock_id) {
  switch (clock_id) {
    case kClockTimeStamp:
      return SimClocks::timeStampFrequency();
    case kClockSystemTicks:
      return kUnitsPerSecond / kUnitsPerTick;
    default:
      return kUnitsPerSecond;
  }
}

bool isKnownClock(std::uint32_t clock_id) {
  return clock_id == kClockTimeStamp || clock_id == kClockSystemTicks || clock_id == kClockMachineTime ||
         clock_id == kClockAbsoluteTime || clock_id == kClockSystemTime;
}

}  // namespace

std::uint64_t SimClocks::measureFrequency(const TimeStampClocks& clocks) {
  // 20 ms between two tight readings give the frequency to well under 0.1 %.
  const CounterReading start = readCounter(clocks);
  clocks.wait();
  const CounterReading end = readCounter(clocks);
  const std::int64_t elapsed = end.nanoseconds - start.nanoseconds;
  if (elapsed <= 0 || end.count <= start.count) return kUnitsPerSecond;
  return static_cast<std::uint64_t>(static_cast<long double>(end.count - start.count) * 1e9L /
                                    static_cast<long double>(elapsed));
}

std::uint64_t SimClocks::timeStampFrequency() {
  static const std::uint64_t frequency = measureFrequency(hostClocks());
  return frequency;
}

ErrorCode SimClocks::readClock(std::uint32_t clock_id, std::uint64_t& value) const {
  platform::Clock& clock = platform::GetClock();
  switch (clock_id) {
    case kClockTimeStamp:
      value = platform::ProcessorTimeStamp();
      return 0;
    case kClockSystemTicks:
      value = static_cast<std::uint64_t>(clock.PerformanceCounter()) / kUnitsPerTick;
      return 0;
    case kClockMachineTime:
      value = static_cast<std::uint64_t>(clock.PerformanceCounter());
      return 0;
    case kClockAbsoluteTime:
      value = clock.SystemFileTime();
      return 0;
    case kClockSystemTime: {
      const std::lock_guard lock(mutex_);
      value = clock.SystemFileTime() + static_cast<std::uint64_t>(local_offset_);
      return 0;
    }
    default:
      return badParam(2);
  }
}

void SimClocks::busyWait(std::uint32_t delay) {
  // The host's steady clock, not the platform clock: a busy wait spends real
  // time whatever clock a test installed.
  using Steady = std::chrono::steady_clock;
  const auto end = Steady::now() + std::chrono::nanoseconds(std::int64_t{delay} * 100);
  while (Steady::now() < end) {
  }
}

ErrorCode SimClocks::serve(std::uint32_t number, KernelRequest& request) {
  switch (number) {
    case kRequestCalibrateMachineTime: {  // 1 pFreq
      const auto frequency = static_cast<std::uint32_t>(kUnitsPerSecond);
      return copyToUser(request.words[1], &frequency, sizeof frequency) ? 0 : badParam(1);
    }
    case kRequestSetLocalTime: {  // 2-3 the UTC FILETIME, 4-5 local minus UTC
      const std::uint64_t offset = (request.words[5] & 0xFFFFFFFFu) << 32 | (request.words[4] & 0xFFFFFFFFu);
      const std::lock_guard lock(mutex_);
      local_offset_ = static_cast<std::int64_t>(offset);
      return 0;
    }
    case kRequestGetClock: {  // 1 pClock, 2 the clock
      std::uint64_t value = 0;
      if (const ErrorCode status = readClock(static_cast<std::uint32_t>(request.words[2]), value); status != 0) {
        return status;
      }
      return copyToUser(request.words[1], &value, sizeof value) ? 0 : badParam(1);
    }
    case kRequestGetClockSource: {  // 1 pClockSource, 2 the clock
      const auto clock_id = static_cast<std::uint32_t>(request.words[2]);
      if (!isKnownClock(clock_id)) return badParam(2);
      ClockSource source{};
      source.flags = clock_id == kClockTimeStamp ? kClockSourceTimeStamp : 0;
      source.frequency = frequencyOf(clock_id);
      return copyToUser(request.words[1], &source, sizeof source) ? 0 : badParam(1);
    }
    case kRequestSetClockSource:
      // The simulated kernel's clocks have fixed sources.
      return kFunctionNotAvailable;
    case kRequestMicroDelay:
      busyWait(static_cast<std::uint32_t>(request.words[1]));
      return 0;
    default:
      return kFunctionNotAvailable;
  }
}

}  // namespace vemrel
