// The simulated kernel's lock (simkernel/kernel_lock.h) under contention:
// every request of the driver library takes it, so its hand-over bounds how
// many requests the kernel serves and how late a time-critical thread's
// request comes when threads of normal priority ask at the same time (the
// host's poll beside the controller's cycle). BM_KernelLock: `askers`
// threads of normal priority each take the lock around a hold of about 1 us
// and ask again at once; beside them one time-critical thread asks every
// 1 ms. Counters: the askers' rounds per second, and the time-critical
// thread's wait for the lock (p50, p99, max in us), without and with
// real-time scheduling (rt 1: the FIFO policy; skipped where the host
// refuses it). The host's load average as the run began goes with them.
// BM_PlainMutexBaseline: the same rows on the plain mutex the kernel's lock
// replaced, in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/system_thread.h"
#include "process_status.h"
#include "quick_run.h"
#include "simkernel/kernel_lock.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kHold = std::chrono::microseconds(1);
constexpr auto kCriticalPeriod = std::chrono::milliseconds(1);

// Holds the lock about as long as a short request does.
void HoldBriefly() {
  const auto until = Clock::now() + kHold;
  while (Clock::now() < until) {
  }
}

double Percentile(std::vector<double>& values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[index];
}

template <class Mutex>
void BM_Lock(benchmark::State& state) {
  const auto askers = static_cast<int>(state.range(0));
  const bool real_time = state.range(1) != 0;
  const auto duration = std::chrono::milliseconds(QuickBenchRun() ? 300 : 3000);
  if (real_time && !platform::RealTimeSchedulingRefusal().empty()) {
    state.SkipWithError("real-time scheduling is refused on this host");
    return;
  }
  platform::SetRealTimeScheduling(real_time);
  for (auto _ : state) {
    state.counters["host_load_1min"] = HostLoadAverage();
    Mutex mutex;
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> rounds{0};
    std::vector<std::thread> threads;
    for (int asker = 0; asker < askers; ++asker) {
      threads.emplace_back([&] {
        while (!stop.load(std::memory_order_relaxed)) {
          const platform::FaultReleasedLock<Mutex> lock(mutex);
          HoldBriefly();
          rounds.fetch_add(1, std::memory_order_relaxed);
        }
      });
    }
    std::vector<double> waits_us;
    const auto start = Clock::now();
    std::thread critical([&] {
      platform::SetCurrentThreadPriority(platform::kThreadPriorityTimeCritical);
      for (auto next = Clock::now() + kCriticalPeriod; next < start + duration; next += kCriticalPeriod) {
        std::this_thread::sleep_until(next);
        const auto asked = Clock::now();
        const platform::FaultReleasedLock<Mutex> lock(mutex);
        waits_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - asked).count());
      }
    });
    critical.join();
    const double ran_s = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    for (std::thread& thread : threads) thread.join();
    state.counters["rounds_per_s"] = static_cast<double>(rounds.load()) / ran_s;
    state.counters["critical_wait_p50_us"] = Percentile(waits_us, 0.5);
    state.counters["critical_wait_p99_us"] = Percentile(waits_us, 0.99);
    state.counters["critical_wait_max_us"] = Percentile(waits_us, 1.0);
  }
  platform::SetRealTimeScheduling(false);
}

}  // namespace

// The rows with real-time scheduling only where the host grants it.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::string refusal = platform::RealTimeSchedulingRefusal();
  std::vector<int64_t> real_time = {0, 1};
  if (!refusal.empty()) {
    std::fprintf(stderr, "BM_KernelLock without its rows rt:1 on this host: %s\n", refusal.c_str());
    real_time = {0};
  }
  for (const auto& [name, run] :
       {std::pair{"BM_KernelLock", &BM_Lock<vemrel::KernelMutex>},
        std::pair{"BM_PlainMutexBaseline", &BM_Lock<platform::FaultReleasedMutex<std::mutex>>}}) {
    benchmark::RegisterBenchmark(name, run)
        ->ArgNames({"askers", "rt"})
        ->ArgsProduct({{1, 3}, real_time})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
