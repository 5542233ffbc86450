// The real-time module on the real-time timer thread, with the simulated
// port space's time-stamped log: how late each step write comes against its
// scheduled time (p50, p99, p99.9, max) and the step rate reached without an
// underrun; in the same run, on a thread of the same priority, a bare
// clock_nanosleep loop at the same period as the baseline (what a latency
// test reports), and the period and jitter of the cycle callback.
// BM_ContourJob runs a contour job through the controller's exports on the
// same stack (the simulated machine behind the port) and measures each step
// write against the target time its tick was scheduled for.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/controller_display.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/rt_module.h"
#include "files/library_files.h"
#include "simkernel/port_backend.h"
#include "support/temp_folder.h"
#include "tvlink/tv_comm.h"
#include "controller/driver_rt_module.h"
#include "driver_environment.h"
#include "platform/clock.h"
#include "platform/system_thread.h"
#include "simkernel/sim_kernel.h"
#include "steps/step_queue.h"

namespace {

constexpr uint16_t kStepPort = 0x378;
constexpr uint32_t kIntervalUnit_100ns = 16;
std::atomic<uint32_t> g_interval{26};
std::vector<int64_t> g_cycle_stamps;
int g_underruns = 0;

// The cycle: keeps the ring well filled, counts the times the step callback
// found it empty after the first fill, and notes when it ran.
bool KeepRingFilled() {
  g_cycle_stamps.push_back(platform::GetClock().PerformanceCounter());
  if (g_cycle_stamps.size() > 1 && tvlink::get_drained()) ++g_underruns;
  tvlink::set_drained(false);
  while (tvlink::step_queue_fill() < 8000) {
    tvlink::step_queue_count_queued_step();
    tvlink::step_queue_put(0x03, g_interval, 0);
  }
  return true;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size()))) - 1;
  return values[std::min(index, values.size() - 1)];
}

void ReportLateness(benchmark::State& state, const char* prefix, const std::vector<double>& late_us) {
  const std::string name(prefix);
  state.counters[name + "_p50_us"] = Percentile(late_us, 0.50);
  state.counters[name + "_p99_us"] = Percentile(late_us, 0.99);
  state.counters[name + "_p999_us"] = Percentile(late_us, 0.999);
  state.counters[name + "_max_us"] = late_us.empty() ? 0 : *std::max_element(late_us.begin(), late_us.end());
}

// The step writes' lateness in microseconds against their drift-free schedule.
std::vector<double> StepLateness(const std::vector<vemrel::PortWrite>& writes, int64_t period, int64_t* steps,
                                 int64_t* span) {
  // Two writes per step: the first of each pair starts the pulse.
  std::vector<int64_t> firsts;
  bool first_of_pair = true;
  for (const vemrel::PortWrite& write : writes) {
    if (write.port != kStepPort) continue;
    if (first_of_pair) firsts.push_back(write.time);
    first_of_pair = !first_of_pair;
  }
  *steps = static_cast<int64_t>(firsts.size());
  *span = firsts.size() > 1 ? firsts.back() - firsts.front() : 0;
  // The ticks' targets are drift-free and a write never comes before its
  // target, so the schedule starts at the earliest write less its periods.
  int64_t start = firsts.empty() ? 0 : firsts.front();
  for (std::size_t k = 0; k < firsts.size(); ++k) {
    start = std::min(start, firsts[k] - static_cast<int64_t>(k) * period);
  }
  std::vector<double> late_us;
  for (std::size_t k = 0; k < firsts.size(); ++k) {
    const int64_t scheduled = start + static_cast<int64_t>(k) * period;
    late_us.push_back(static_cast<double>(firsts[k] - scheduled) / 10.0);
  }
  return late_us;
}

// The baseline: an absolute clock_nanosleep loop at the period on a
// time-critical thread, as the timer thread is.
std::vector<double> SleepLoopLateness(int64_t period_100ns, int64_t duration_100ns) {
  std::vector<double> late_us;
  late_us.reserve(static_cast<std::size_t>(duration_100ns / period_100ns) + 1);
  auto thread = platform::SystemThread::Create(
      [&] {
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        const int64_t count = duration_100ns / period_100ns;
        for (int64_t i = 0; i < count; ++i) {
          next.tv_nsec += period_100ns * 100;
          while (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
          }
          clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
          timespec now{};
          clock_gettime(CLOCK_MONOTONIC, &now);
          const int64_t late_ns = (now.tv_sec - next.tv_sec) * 1'000'000'000 + (now.tv_nsec - next.tv_nsec);
          late_us.push_back(static_cast<double>(late_ns) / 1000.0);
        }
        return 0u;
      },
      false, platform::kThreadPriorityTimeCritical);
  thread->Wait(platform::kInfiniteWait);
  return late_us;
}

// Args: steps per second per axis, seconds.
void BM_StepTiming(benchmark::State& state) {
  const auto rate = static_cast<uint32_t>(state.range(0));
  const int64_t duration_100ns = state.range(1) * 10'000'000;
  g_interval = static_cast<uint32_t>(10'000'000 / (int64_t{rate} * kIntervalUnit_100ns));
  const int64_t period = int64_t{g_interval} * kIntervalUnit_100ns;
  for (auto _ : state) {
    tvlink_test::DriverEnvironment environment;
    tvlink::restore_builtin_parameters();
    tvlink::set_param(tvlink::Param::SPORT, kStepPort);
    tvlink::DriverRtModule module(KeepRingFilled);
    g_cycle_stamps.clear();
    g_underruns = 0;
    g_cycle_stamps.reserve(static_cast<std::size_t>(duration_100ns / 9765) + 100);
    const tvlink::RtStartResult result = module.start({});
    if (result.driver_error != 0) {
      state.SkipWithError("the real-time module did not start");
      return;
    }
    tvlink::attach_step_blocks(result.step, result.toggle);
    std::this_thread::sleep_for(std::chrono::nanoseconds(duration_100ns * 100));
    tvlink::detach_step_blocks();
    module.stop();
    int64_t steps = 0;
    int64_t span = 0;
    const std::vector<double> late =
        StepLateness(vemrel::SimKernel::instance().portSpace().writes(), period, &steps, &span);
    ReportLateness(state, "step", late);
    state.counters["underruns"] = g_underruns;
    state.counters["steps_per_s"] = span > 0 ? static_cast<double>(steps - 1) * 1e7 / static_cast<double>(span) : 0;

    std::vector<double> cycle_us;
    for (std::size_t i = 1; i < g_cycle_stamps.size(); ++i) {
      cycle_us.push_back(static_cast<double>(g_cycle_stamps[i] - g_cycle_stamps[i - 1]) / 10.0);
    }
    double mean = 0;
    for (const double value : cycle_us) mean += value / static_cast<double>(cycle_us.size());
    std::vector<double> jitter_us;
    for (const double value : cycle_us) jitter_us.push_back(std::abs(value - mean));
    state.counters["cycle_mean_us"] = mean;
    state.counters["cycle_jitter_p99_us"] = Percentile(jitter_us, 0.99);

    const std::vector<double> baseline = SleepLoopLateness(period, duration_100ns);
    ReportLateness(state, "sleep", baseline);
    const double baseline_p99 = Percentile(baseline, 0.99);
    state.counters["p99_ratio"] = baseline_p99 > 0 ? Percentile(late, 0.99) / baseline_p99 : 0;
  }
}
BENCHMARK(BM_StepTiming)->Args({24000, 10})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The port space with a probe in front: each tick's first write to the step
// port is stamped against the target time the step ring holds for that tick.
class StepLatenessProbe final : public vemrel::PortBackend {
 public:
  explicit StepLatenessProbe(vemrel::PortBackend& behind) : behind_(behind) { late_us_.reserve(1 << 20); }
  std::uint32_t read(std::uint16_t port, unsigned size) override { return behind_.read(port, size); }
  void write(std::uint16_t port, std::uint32_t value, unsigned size) override {
    if (port == kStepPort) Stamp();
    behind_.write(port, value, size);
  }
  std::vector<double> Lateness() {
    const std::lock_guard lock(mutex_);
    return late_us_;
  }

 private:
  void Stamp() {
    tvlink::StepMemory* memory = tvlink::step_memory();
    if (memory == nullptr) return;
    const uint32_t target = std::atomic_ref<uint32_t>(memory->next_tick_target_100ns).load();
    const auto now = static_cast<uint32_t>(platform::GetClock().PerformanceCounter());
    const std::lock_guard lock(mutex_);
    if (have_target_ && target == last_target_) return;
    have_target_ = true;
    last_target_ = target;
    late_us_.push_back(static_cast<double>(static_cast<int32_t>(now - target)) / 10.0);
  }

  vemrel::PortBackend& behind_;
  std::mutex mutex_;
  bool have_target_ = false;
  uint32_t last_target_ = 0;
  std::vector<double> late_us_;
};

std::string Replies() {
  std::string replies;
  while (tv_comm_avail() != 0) replies.push_back(static_cast<char>(tv_comm_getc()));
  return replies;
}

// Sends a line and waits (in real time) for its reply.
std::string Command(const std::string& line) {
  tv_comm_puts(line.c_str());
  std::string replies;
  for (int i = 0; i < 2000 && replies.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    replies = Replies();
  }
  return replies;
}

// Args: speed in steps per second of the contour's path, seconds. The job: a
// polygon of 64 sides around a circle of 200,000 steps, streamed as the
// controller's job lines while the ring has room, round after round.
void BM_ContourJob(benchmark::State& state) {
  const auto speed = static_cast<int32_t>(state.range(0));
  const auto duration = std::chrono::seconds(state.range(1));
  for (auto _ : state) {
    tvlink_test::DriverEnvironment environment;
    torvik_test::TempFolder library("rt-bench-library");
    std::filesystem::copy_file(TORVIK_SIM_MACHINE_PARAMETERS, library.path() / "TVLINK.SYS");
    tvlink::set_library_folder(library.path().string());
    tvlink::controller_state() = tvlink::ControllerState{};
    tvlink::HeadlessDisplay display;
    tvlink::set_controller_display(&display);
    tvlink::DriverRtModule module;
    tvlink::set_rt_module(&module);
    StepLatenessProbe probe(vemrel::SimKernel::instance().portSpace());
    vemrel::SimKernel::instance().setPortBackend(&probe);
    const std::string stop_reason = [&]() -> std::string {
      if (tv_comm_open() != 1) return "the controller did not open";
      if (Replies().find("*018") != std::string::npos) return "the real-time module did not start";
      if (Command("@@\r") != "\r") return "the controller did not answer";
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      Command("@M0\r");
      // The path's speed, and the axes' top speed above it.
      Command("#G1," + std::to_string(speed) + "\r");
      Command("#MX," + std::to_string(2 * speed) + "\r");
      Command("#MY," + std::to_string(2 * speed) + "\r");
      tvlink::controller_state().machine_referenced = true;
      tvlink::set_param(tvlink::Param::M2TZ, 0);
      if (Command("@M2\r") != "\r") return "the job mode did not start";
      return "";
    }();
    if (!stop_reason.empty()) {
      tv_comm_close();
      vemrel::SimKernel::instance().setPortBackend(nullptr);
      state.SkipWithError(stop_reason.c_str());
      return;
    }
    constexpr int kSides = 64;
    constexpr double kRadius_um = 100000;
    const auto start = std::chrono::steady_clock::now();
    tv_comm_puts("V1,X0,Y0\r");
    int side = 0;
    int64_t lines = 0;
    while (std::chrono::steady_clock::now() - start < duration) {
      Replies();
      // The controller keeps its link's flow; lines wait while its buffer is full.
      if (tvlink::step_queue_fill() > 4000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      const double angle = 2 * M_PI * (side % kSides) / kSides;
      const auto x = static_cast<int32_t>(std::lround(kRadius_um * (1 + std::cos(angle))));
      const auto y = static_cast<int32_t>(std::lround(kRadius_um * (1 + std::sin(angle))));
      tv_comm_puts(("X" + std::to_string(x) + ",Y" + std::to_string(y) + "\r").c_str());
      ++side;
      ++lines;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const auto ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int32_t steps_x = tvlink::get_axis_position(0);
    tv_comm_close();
    vemrel::SimKernel::instance().setPortBackend(nullptr);
    tvlink::set_rt_module(nullptr);
    tvlink::set_controller_display(nullptr);
    tvlink::set_library_folder("");

    const std::vector<double> late = probe.Lateness();
    ReportLateness(state, "step", late);
    state.counters["ticks_with_steps"] = static_cast<double>(late.size());
    state.counters["step_writes_per_s"] = static_cast<double>(late.size()) / ran;
    state.counters["job_lines"] = static_cast<double>(lines);
    state.counters["x_position_steps"] = steps_x;
    const SimMachineState machine = vemrel::SimKernel::instance().portSpace().machineState();
    state.counters["machine_x_steps_per_s"] = machine.steps[0] / ran;
    state.counters["machine_y_steps_per_s"] = machine.steps[1] / ran;
    state.counters["machine_lost_steps"] = machine.lost_steps[0] + machine.lost_steps[1];

    const std::vector<double> baseline = SleepLoopLateness(417, static_cast<int64_t>(ran * 1e7));
    ReportLateness(state, "sleep", baseline);
    const double baseline_p99 = Percentile(baseline, 0.99);
    state.counters["p99_ratio"] = baseline_p99 > 0 ? Percentile(late, 0.99) / baseline_p99 : 0;
  }
}
BENCHMARK(BM_ContourJob)->Args({24000, 10})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
