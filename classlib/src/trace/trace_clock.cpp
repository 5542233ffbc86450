// The clock source of the trace records and the shared data's clock fields.
#include "trace/trace_clock.h"

#include <bvc/atomic.h>
#include <bvc/trace_channel.h>

#include <atomic>

#include "platform/clock.h"

namespace BVC {
namespace trace {
namespace {

// Written by the handshake and the logger thread, read by every thread that
// builds a record; each is a word of its own, as the viewer's flags are.
std::atomic<std::uint32_t> g_clock_source{0};
std::atomic<std::uint32_t> g_last_clock_flags{0};

}  // namespace

std::uint32_t headerClockBits() { return g_clock_source.load(std::memory_order_relaxed) << 8; }

std::uint64_t timeStampNow() {
  switch (g_clock_source.load(std::memory_order_relaxed)) {
    case 2: return platform::ProcessorTimeStamp();
    case 1: return static_cast<std::uint64_t>(platform::GetClock().PerformanceCounter());
    default: return 0;
  }
}

void refreshClock(std::uint32_t clock_flags) {
  if (clock_flags == g_last_clock_flags.load(std::memory_order_relaxed)) return;
  g_clock_source.store(clockSourceOf(clock_flags, g_clock_source.load(std::memory_order_relaxed)),
                       std::memory_order_relaxed);
  g_last_clock_flags.store(clock_flags, std::memory_order_relaxed);
}

}  // namespace trace

std::uint32_t clockSourceOf(std::uint32_t clock_flags, std::uint32_t current) {
  struct Rule {
    std::uint32_t flag;
    std::uint32_t source;
  };
  static constexpr Rule kRules[] = {
      {kClockSelectedSource7, 7}, {kClockSelectedTimeStampCounter, 2}, {kClockSource7, 7}, {kClockTimeStampCounter, 2},
      {kClockPerformanceCounter, 1}, {kClockSource3, 3}, {kClockSource4, 4}, {kClockSource5, 5},
  };
  for (const Rule& rule : kRules) {
    if ((clock_flags & rule.flag) != 0) return rule.source;
  }
  return current;
}

void prepareSharedData(LogSharedData& data, std::int64_t performance_frequency) {
  std::uint32_t unset = 0;
  atomicCompareExchange(&data.sequence, &unset, 1u);
  std::int64_t none = 0;
  if (atomicCompareExchange64(&data.performance_frequency, &none, performance_frequency)) {
    atomicOr(&data.clock_flags, kClockFrequencyFilled | kClockPerformanceCounter);
  }
  const std::int64_t frequency = atomicLoad64(&data.performance_frequency);
  none = 0;
  if (frequency > 100000000 && atomicCompareExchange64(&data.time_stamp_frequency, &none, frequency)) {
    atomicOr(&data.clock_flags, kClockTimeStampCounter);
  }
}

}  // namespace BVC
