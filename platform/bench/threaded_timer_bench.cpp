// The threaded timer's period at 5 ms and 2 ms with ticks handed to a GUI
// thread stand-in: mean and 99th percentile, which should stay below twice
// the interval on a lightly loaded machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "platform/threaded_timer.h"
#include "tests/gui_loop.h"

namespace {

using Clock = std::chrono::steady_clock;

// Nearest-rank percentile on a sorted copy: 400 values at 0.99 give index 395, the 396th smallest.
// The values must not be empty.
double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size()))) - 1;
  return values[std::min(index, values.size() - 1)];
}

void BM_TimerPeriod(benchmark::State& state) {
  const auto interval_ms = static_cast<uint32_t>(state.range(0));
  constexpr std::size_t kTicks = 400;
  std::vector<double> periods_ms;
  for (auto _ : state) {
    platform::GuiLoop gui;
    std::vector<Clock::time_point> stamps;
    // 400 periods need 401 stamps; reserving them up front keeps reallocation out of the timed
    // callback.
    stamps.reserve(kTicks + 1);
    std::promise<void> done;
    std::unique_ptr<platform::TThreadedTimer> timer;
    gui.Invoke([&] {
      timer = std::make_unique<platform::TThreadedTimer>([&gui](const std::function<void()>& tick) { gui.Invoke(tick); });
      timer->SetInterval(interval_ms);
      timer->SetOnTimer([&](platform::TThreadedTimer& sender) {
        stamps.push_back(Clock::now());
        // Disables the timer before releasing the waiting thread, because a further tick reaching
        // set_value would throw: a promise can be fulfilled only once.
        if (stamps.size() > kTicks) {
          sender.SetEnabled(false);
          done.set_value();
        }
      });
      timer->SetEnabled(true);
    });
    done.get_future().wait();
    // The timer is destroyed through the GUI loop, as it was created, and while gui, which its
    // tick handler refers to, still exists.
    gui.Invoke([&] { timer.reset(); });
    for (std::size_t i = 1; i < stamps.size(); ++i) {
      periods_ms.push_back(std::chrono::duration<double, std::milli>(stamps[i] - stamps[i - 1]).count());
    }
  }
  double sum = 0;
  for (const double period : periods_ms) sum += period;
  state.counters["period_mean_ms"] = sum / static_cast<double>(periods_ms.size());
  state.counters["period_p99_ms"] = Percentile(periods_ms, 0.99);
  state.counters["period_max_ms"] = *std::max_element(periods_ms.begin(), periods_ms.end());
}
// One iteration already yields 400 periods, roughly 2 s at 5 ms and 0.8 s at 2 ms. Real time is
// reported because the benchmark thread mostly waits, so its CPU time would say little.
BENCHMARK(BM_TimerPeriod)->Arg(5)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
