// The system tick: how evenly the threaded timer hands its ticks into the
// GUI thread at 5 ms and 2 ms (period and jitter, mean and 99th percentile),
// and what one tick costs in the idle state with its file polls.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/base/file_names.h"
#include "core/base/ms_clock.h"
#include "core/base/state_stack.h"
#include "core/params/registry_settings.h"
#include "core/program/core_reset.h"
#include "core/program/file_hand_over.h"
#include "core/program/system_tick.h"
#include "platform/program_files.h"
#include "platform/registry.h"
#include "platform/threaded_timer.h"
#include "support/temp_folder.h"
#include "ui/gui_thread_gate.h"

namespace {

using Clock = std::chrono::steady_clock;

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "tick_bench";
  static char* argv[] = {name, nullptr};
  // Made once and never destroyed: Qt must not be torn down by the exit handlers.
  static auto* app = new QCoreApplication(argc, argv);
  return *app;
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size()))) - 1;
  return values[std::min(index, values.size() - 1)];
}

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (const double value : values) sum += value;
  return sum / static_cast<double>(values.size());
}

// Ticks of a threaded timer run in the GUI thread through the gate, as in the
// program; the GUI thread does nothing else meanwhile.
void BM_TickPeriod(benchmark::State& state) {
  App();
  const auto interval_ms = static_cast<uint32_t>(state.range(0));
  constexpr std::size_t kTicks = 400;
  std::vector<double> periods_ms;
  for (auto _ : state) {
    TGuiThreadGate gate;
    platform::TThreadedTimer timer(gate.TimerDispatch());
    std::vector<Clock::time_point> stamps;
    stamps.reserve(kTicks + 1);
    timer.SetInterval(interval_ms);
    timer.SetThreadPriority(platform::TThreadPriority::tpTimeCritical);
    QEventLoop loop;
    timer.SetOnTimer([&](platform::TThreadedTimer& sender) {
      stamps.push_back(Clock::now());
      if (stamps.size() > kTicks) {
        sender.SetEnabled(false);
        loop.quit();
      }
    });
    timer.SetEnabled(true);
    loop.exec();
    for (std::size_t i = 1; i < stamps.size(); ++i) {
      periods_ms.push_back(std::chrono::duration<double, std::milli>(stamps[i] - stamps[i - 1]).count());
    }
  }
  std::vector<double> jitter_ms;
  for (const double period : periods_ms) jitter_ms.push_back(std::abs(period - static_cast<double>(interval_ms)));
  state.counters["period_mean_ms"] = Mean(periods_ms);
  state.counters["period_p99_ms"] = Percentile(periods_ms, 0.99);
  state.counters["jitter_mean_ms"] = Mean(jitter_ms);
  state.counters["jitter_p99_ms"] = Percentile(jitter_ms, 0.99);
}
BENCHMARK(BM_TickPeriod)->Arg(5)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A program folder and a registry of its own for the tick's idle duties.
class TickWorld {
 public:
  TickWorld() {
    ResetCoreState();
    folder_ = temp_.path().string();
    platform::SetProgramPath(folder_ + "/TORVIK");
    InitProgramFileNames();
    registry_ = std::make_unique<platform::RegistryStore>(folder_ + "/windows");
    platform::SetRegistry(registry_.get());
    WriteSetting(setting::NewFile, 0, 0, kNoHandOver);
    gMsPerTick = kSystemTick_ms;
  }
  ~TickWorld() {
    platform::SetRegistry(nullptr);
    registry_.reset();
    platform::SetProgramPath("");
  }
  TickWorld(const TickWorld&) = delete;
  TickWorld& operator=(const TickWorld&) = delete;

 private:
  torvik_test::TempFolder temp_{"torvik-tick"};
  std::string folder_;
  std::unique_ptr<platform::RegistryStore> registry_;
};

// One tick in the idle state: clock, link poll (no link), and the idle
// duties, which read the hand-over mailbox from the registry and look for
// the transfer file.
void BM_SystemTickIdle(benchmark::State& state) {
  TickWorld world;
  for (auto _ : state) SystemTick();
  benchmark::DoNotOptimize(gMsClock);
}
BENCHMARK(BM_SystemTickIdle)->Unit(benchmark::kMicrosecond);

// The tick's own part: a tick that finds an earlier one at work only
// advances the clock.
void BM_SystemTickBusy(benchmark::State& state) {
  gTickBusy = 1;
  for (auto _ : state) SystemTick();
  gTickBusy = 0;
  benchmark::DoNotOptimize(gMsClock);
}
BENCHMARK(BM_SystemTickBusy);

}  // namespace
