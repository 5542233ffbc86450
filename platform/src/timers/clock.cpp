// The host's clocks behind the replaceable Clock service.
#include "platform/clock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include <atomic>
#include <chrono>
#include <ctime>

#include "base/made_in_place.h"

namespace platform {
namespace {

// Supplies time from two host clocks: the steady one for measuring intervals, the system one for
// dates and file times. Callers reach them through GetClock, which prefers an installed
// replacement and otherwise makes the host's clock on first use.
class SystemClock final : public Clock {
 public:
  uint32_t MonotonicMs() override {
    const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count();
    // Keeping only the low 32 bits is the counter's wrap, which callers expect.
    return static_cast<uint32_t>(ms);
  }

  LocalDateTime LocalNow() override {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (localtime_r(&now, &parts) == nullptr) return {};
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour,        parts.tm_min,     parts.tm_sec};
  }
};

std::atomic<Clock*> g_installed_clock{nullptr};

}  // namespace

int64_t Clock::PerformanceCounter() {
  const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
  // Counted in units of 100 ns, so one millisecond is 10 000.
  return std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(since_start).count();
}

uint64_t Clock::SystemFileTime() {
  // 1601-01-01 lies 11 644 473 600 s before the Unix epoch.
  constexpr uint64_t kUnixEpochFileTime = 116444736000000000ull;
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto units = std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(since_epoch);
  // One second after the Unix epoch gives 116444736000000000 + 10000000 = 116444736010000000.
  return kUnixEpochFileTime + static_cast<uint64_t>(units.count());
}

uint64_t Clock::LocalFileTime() {
  const uint64_t utc = SystemFileTime();
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  if (localtime_r(&now, &parts) == nullptr) return utc;
  // West of Greenwich the offset is negative; its unsigned form wraps, so the addition subtracts:
  // -3600 s takes off 36 000 000 000 units.
  return utc + static_cast<uint64_t>(static_cast<int64_t>(parts.tm_gmtoff) * 10000000);
}

uint64_t ProcessorTimeStamp() {
#if defined(__x86_64__) || defined(__i386__)
  // The processor's own counter is read directly, so an installed clock has no effect on it; on
  // other processors it does.
  return __rdtsc();
#else
  return static_cast<uint64_t>(GetClock().PerformanceCounter());
#endif
}

Clock& GetClock() {
  Clock* installed = g_installed_clock.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : MadeInPlaceOnFirstUse<SystemClock>();
}

// Only the pointer is kept, so the clock must outlive its use. The release store pairs with the
// acquire load in GetClock, which lets other threads see the object fully built; null brings back
// the host's clock.
void SetClock(Clock* clock) { g_installed_clock.store(clock, std::memory_order_release); }

}  // namespace platform
