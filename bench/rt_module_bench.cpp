// The real-time module on the real-time timer thread. BM_StepTiming: how late
// each step write comes against its own tick's target (p50, p99, p99.9, max)
// at 2,000, 8,000 and 24,000 steps/s, how many moves a real port would stop
// per minute for a stall (stops_per_min: a step held back more than
// kStallLimitSteps at its rate), the CPU the timer thread spends per second
// of stepping, steps of X closer than their interval (bursts), underruns and
// the steps commanded against those on the port; beside it, over the same
// window and on a thread of the same priority, a loop that waits for each
// period the way the timer thread waits for an expiry (sleep, then spin the
// last 50 us), with the stops its lateness would have caused. Idle and under
// a background load of two busy threads per core that the benchmark starts
// and stops itself, each without and with real-time scheduling (rt 1:
// TORVIK_REALTIME=1; skipped where the host refuses the FIFO policy). The
// host's load average as the run began goes with the figures (other work on
// the machine counts too). BM_ContourJob runs a contour job
// through the controller's exports on the same stack (the simulated machine
// behind the port) and measures each step write against the target time its
// tick was scheduled for, beside a bare clock_nanosleep loop.
#include <benchmark/benchmark.h>
#include <time.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/controller_display.h"
#include "base/controller_params.h"
#include "base/controller_state.h"
#include "base/rt_module.h"
#include "files/library_files.h"
#include "planning/ramp_tables.h"
#include "simkernel/port_backend.h"
#include "support/temp_folder.h"
#include "tvlink/tv_comm.h"
#include "controller/driver_rt_module.h"
#include "softctl/tests/driver_environment.h"
#include "platform/clock.h"
#include "platform/system_thread.h"
#include "simkernel/sim_kernel.h"
#include "steps/step_callback.h"
#include "steps/step_queue.h"
#include "process_status.h"
#include "quick_run.h"

namespace {

constexpr uint16_t kStepPort = 0x378;
constexpr uint32_t kIntervalUnit_100ns = 16;
// How long before an expiry the timer thread stops sleeping and spins.
constexpr int64_t kTimerSpin_100ns = 500;
std::atomic<uint32_t> g_interval{26};
std::atomic<bool> g_fill{false};
std::atomic<int64_t> g_commanded_steps{0};
std::vector<int64_t> g_cycle_stamps;
int g_underruns = 0;
bool g_filled = false;  // the cycle's: it has filled the ring once

// The cycle: keeps the ring well filled while g_fill is set (from after the
// blocks are attached: the cycle runs from the module's start on), counts
// the steps it commands and the times the step callback found the ring
// empty after the first fill, and notes when it ran.
bool KeepRingFilled() {
  g_cycle_stamps.push_back(platform::GetClock().PerformanceCounter());
  if (!g_fill) return true;
  if (g_filled && tvlink::get_drained()) ++g_underruns;
  tvlink::set_drained(false);
  while (tvlink::step_queue_fill() < 8000) {
    tvlink::step_queue_count_queued_step();
    if (!tvlink::step_queue_put(0x03, g_interval, 0)) break;
    ++g_commanded_steps;
  }
  g_filled = true;
  return true;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size()))) - 1;
  return values[std::min(index, values.size() - 1)];
}

double Max(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Lateness above the stall limit at the period: each a move a real port
// would stop. As the step callback counts, a late one moves the schedule on.
int64_t OverStallLimit(const std::vector<double>& late_us, int64_t period_100ns) {
  const double limit_us = static_cast<double>(tvlink::kStallLimitSteps * period_100ns) / 10.0;
  return std::count_if(late_us.begin(), late_us.end(), [limit_us](double late) { return late > limit_us; });
}

// TORVIK_REALTIME as the driver's open reads it, for one benchmark run.
class RealTimeRequest {
 public:
  explicit RealTimeRequest(bool on) {
    if (const char* value = std::getenv("TORVIK_REALTIME")) saved_ = value;
    if (on) {
      setenv("TORVIK_REALTIME", "1", 1);
    } else {
      unsetenv("TORVIK_REALTIME");
    }
  }
  ~RealTimeRequest() {
    if (saved_) {
      setenv("TORVIK_REALTIME", saved_->c_str(), 1);
    } else {
      unsetenv("TORVIK_REALTIME");
    }
  }

 private:
  std::optional<std::string> saved_;
};

void ReportLateness(benchmark::State& state, const char* prefix, const std::vector<double>& late_us) {
  const std::string name(prefix);
  state.counters[name + "_p50_us"] = Percentile(late_us, 0.50);
  state.counters[name + "_p99_us"] = Percentile(late_us, 0.99);
  state.counters[name + "_p999_us"] = Percentile(late_us, 0.999);
  state.counters[name + "_max_us"] = Max(late_us);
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

// The baseline of the step timing: a loop on a time-critical thread that
// waits for each period the way the simulated kernel's timer thread waits
// for an expiry (an absolute condition-variable wait until 50 us before it,
// then a spin on the machine time) and notes how late it gets there; like
// the step output it does not catch up after a late one. It runs beside the
// step output, over the same window, so that both meet the same host: a
// hiccup of the machine shows in both or in neither. Wait on the thread
// before reading *late_us.
std::unique_ptr<platform::SystemThread> StartSpinWaitLoop(int64_t period_100ns, int64_t duration_100ns,
                                                          std::vector<double>* late_us) {
  late_us->clear();
  late_us->reserve(static_cast<std::size_t>(duration_100ns / period_100ns) + 1);
  return platform::SystemThread::Create(
      [=] {
        std::mutex mutex;
        std::condition_variable never;
        platform::Clock& clock = platform::GetClock();
        const int64_t count = duration_100ns / period_100ns;
        int64_t target = clock.PerformanceCounter() + period_100ns;
        std::unique_lock lock(mutex);
        for (int64_t i = 0; i < count; ++i) {
          const int64_t ahead = target - kTimerSpin_100ns - clock.PerformanceCounter();
          if (ahead > 0) never.wait_for(lock, std::chrono::nanoseconds(ahead * 100));
          while (clock.PerformanceCounter() < target) {
          }
          const int64_t now = clock.PerformanceCounter();
          late_us->push_back(static_cast<double>(now - target) / 10.0);
          // As the step output does: a late wake-up moves the schedule on.
          target = std::max(target, now) + period_100ns;
        }
        return 0u;
      },
      false, platform::kThreadPriorityTimeCritical);
}

// A stress-like background load: one busy thread per slot, started and
// stopped by the benchmark.
class BackgroundLoad {
 public:
  explicit BackgroundLoad(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) {
      workers_.emplace_back([this, i] {
        volatile double sink = 1.0 + i;
        while (!stop_.load(std::memory_order_relaxed)) {
          for (int k = 0; k < 10000; ++k) sink = std::sqrt(sink * 1.000001 + k);
        }
      });
    }
  }
  ~BackgroundLoad() {
    stop_ = true;
    for (std::thread& worker : workers_) worker.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> workers_;
};

// The port space with a probe in front, on the timer thread inside the step
// callback: each step's first write is stamped with the machine time and
// the target its tick was scheduled for, without a lock or an allocation.
// It also finds the timer thread, whose CPU time the benchmark reads.
class StepWriteProbe final : public vemrel::PortBackend {
 public:
  StepWriteProbe(vemrel::PortBackend& behind, std::size_t capacity) : behind_(behind), stamps_(capacity) {}
  std::uint32_t read(std::uint16_t port, unsigned size) override { return behind_.read(port, size); }
  void write(std::uint16_t port, std::uint32_t value, unsigned size) override {
    if (port == kStepPort && (value & 0x02) == 0) Stamp();
    behind_.write(port, value, size);
  }
  struct StepStamp {
    int64_t at;
    uint32_t target;
  };
  std::vector<StepStamp> Stamps() const {
    return {stamps_.begin(), stamps_.begin() + static_cast<std::ptrdiff_t>(std::min(count_.load(), stamps_.size()))};
  }
  std::size_t Steps() const { return count_.load(); }
  // CPU time of the thread that wrote the first step, in seconds; 0 before.
  double TimerThreadCpuSeconds() const {
    if (!have_thread_.load()) return 0;
    clockid_t clock{};
    if (pthread_getcpuclockid(timer_thread_, &clock) != 0) return 0;
    timespec used{};
    clock_gettime(clock, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
  }

 private:
  void Stamp() {
    if (!have_thread_.load(std::memory_order_relaxed)) {
      timer_thread_ = pthread_self();
      have_thread_.store(true);
    }
    tvlink::StepMemory* memory = tvlink::step_memory();
    const std::size_t index = count_.fetch_add(1, std::memory_order_relaxed);
    if (memory == nullptr || index >= stamps_.size()) return;
    stamps_[index] = {platform::GetClock().PerformanceCounter(),
                      std::atomic_ref<uint32_t>(memory->next_tick_target_100ns).load(std::memory_order_relaxed)};
  }

  vemrel::PortBackend& behind_;
  std::vector<StepStamp> stamps_;
  std::atomic<std::size_t> count_{0};
  std::atomic<bool> have_thread_{false};
  pthread_t timer_thread_{};
};

// Args: steps per second of X, seconds, background load (0 none, 1 two busy
// threads per core), real-time scheduling (0 not asked for, 1 asked for).
// The step lateness against each tick's own target, the stalls a real port
// would stop a move for, per minute, with the CPU the timer thread uses,
// beside the same-run baseline of a loop that waits as the timer thread
// does; steps of X closer than their interval (bursts), underruns, and the
// steps commanded against those on the port.
void BM_StepTiming(benchmark::State& state) {
  const auto rate = static_cast<uint32_t>(state.range(0));
  const int64_t duration_100ns = state.range(1) * 10'000'000;
  const bool loaded = state.range(2) != 0;
  const bool real_time = state.range(3) != 0;
  g_interval = static_cast<uint32_t>(10'000'000 / (int64_t{rate} * kIntervalUnit_100ns));
  const int64_t period = int64_t{g_interval} * kIntervalUnit_100ns;
  if (real_time && !platform::RealTimeSchedulingRefusal().empty()) {
    state.SkipWithError("real-time scheduling is refused on this host");
    return;
  }
  const RealTimeRequest request(real_time);
  for (auto _ : state) {
    state.counters["host_load_1min"] = HostLoadAverage();
    std::optional<BackgroundLoad> load;
    if (loaded) load.emplace(2 * std::max(1u, std::thread::hardware_concurrency()));
    tvlink_test::DriverEnvironment environment;
    tvlink::restore_builtin_parameters();
    tvlink::set_param(tvlink::Param::SPORT, kStepPort);
    StepWriteProbe probe(vemrel::SimKernel::instance().portSpace(),
                         static_cast<std::size_t>(duration_100ns / period) * 2 + 100'000);
    vemrel::SimKernel::instance().setPortBackend(&probe);
    tvlink::DriverRtModule module(KeepRingFilled);
    g_cycle_stamps.clear();
    g_underruns = 0;
    g_filled = false;
    g_fill = false;
    g_commanded_steps = 0;
    g_cycle_stamps.reserve(static_cast<std::size_t>(duration_100ns / 9765) + 10'000);
    const tvlink::RtStartResult result = module.start({});
    if (result.driver_error != 0) {
      vemrel::SimKernel::instance().setPortBackend(nullptr);
      state.SkipWithError("the real-time module did not start");
      return;
    }
    tvlink::attach_step_blocks(result.step, result.toggle);
    // The start speed of the built-in parameters, as a move would set it:
    // stalls a motor at this rate could not ride through are counted apart.
    tvlink::set_class_start_delay(
        0, static_cast<uint32_t>(tvlink::kPlanningUnitsPerSecond / tvlink::param(tvlink::Param::SG1)));
    // Only now may the cycle fill the ring (it counted puts into no block,
    // commanded steps that never were, when it ran before the attach).
    g_fill = true;
    const int32_t x_start = tvlink::get_axis_position(0);
    // The stepping window: from the first step on for the duration.
    while (probe.Steps() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<double> baseline;
    const std::unique_ptr<platform::SystemThread> baseline_loop = StartSpinWaitLoop(period, duration_100ns, &baseline);
    const double cpu_start = probe.TimerThreadCpuSeconds();
    const auto wall_start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::nanoseconds(duration_100ns * 100));
    const double cpu_used = probe.TimerThreadCpuSeconds() - cpu_start;
    const double wall_used = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    // The rest of the ring goes out before the stop.
    g_fill = false;
    const auto drain_limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (tvlink::step_queue_steps() != 0 && std::chrono::steady_clock::now() < drain_limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const uint32_t slips = result.step->schedule_slips;
    const uint32_t stalls = result.step->schedule_stalls;
    const uint32_t last_stall_100ns = result.step->last_stall_100ns;
    const int32_t x_moved = tvlink::get_axis_position(0) - x_start;
    tvlink::detach_step_blocks();
    module.stop();
    vemrel::SimKernel::instance().setPortBackend(nullptr);

    const std::vector<StepWriteProbe::StepStamp> stamps = probe.Stamps();
    std::vector<double> late;
    late.reserve(stamps.size());
    int64_t bursts = 0;
    double min_spacing_us = 1e9;
    for (std::size_t k = 0; k < stamps.size(); ++k) {
      late.push_back(static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(stamps[k].at) - stamps[k].target)) /
                     10.0);
      if (k == 0) continue;
      const int64_t spacing = stamps[k].at - stamps[k - 1].at;
      min_spacing_us = std::min(min_spacing_us, static_cast<double>(spacing) / 10.0);
      // A step of X sooner than its interval after the one before, less
      // the 10 us of a tick's own work the step output allows for.
      if (spacing < period - 100) ++bursts;
    }
    ReportLateness(state, "step", late);
    state.counters["timer_cpu_per_s"] = wall_used > 0 ? cpu_used / wall_used : 0;
    state.counters["bursts"] = static_cast<double>(bursts);
    state.counters["min_spacing_us"] = min_spacing_us;
    state.counters["interval_us"] = static_cast<double>(period) / 10.0;
    state.counters["schedule_slips"] = slips;
    // On a real port each would stop the motion (error 18, 1460): a move
    // stopped, the machine to be referenced again.
    state.counters["stalls"] = stalls;
    state.counters["stops_per_min"] = wall_used > 0 ? stalls * 60.0 / wall_used : 0;
    state.counters["last_stall_us"] = last_stall_100ns / 10.0;
    state.counters["stall_limit_us"] = static_cast<double>(tvlink::kStallLimitSteps * period) / 10.0;
    state.counters["underruns"] = g_underruns;
    state.counters["commanded_steps"] = static_cast<double>(g_commanded_steps.load());
    state.counters["port_steps"] = static_cast<double>(probe.Steps());
    state.counters["x_moved_steps"] = x_moved;
    const double span = stamps.size() > 1 ? static_cast<double>(stamps.back().at - stamps.front().at) : 0;
    state.counters["steps_per_s"] = span > 0 ? static_cast<double>(stamps.size() - 1) * 1e7 / span : 0;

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

    baseline_loop->Wait(platform::kInfiniteWait);
    ReportLateness(state, "base", baseline);
    state.counters["base_stops_per_min"] =
        wall_used > 0 ? static_cast<double>(OverStallLimit(baseline, period)) * 60.0 / wall_used : 0;
    const double base_p999 = Percentile(baseline, 0.999);
    const double base_max = Max(baseline);
    state.counters["p999_ratio"] = base_p999 > 0 ? Percentile(late, 0.999) / base_p999 : 0;
    state.counters["max_ratio"] = base_max > 0 ? Max(late) / base_max : 0;
  }
}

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

}  // namespace

// The rows are registered here rather than at the program's load: the rows
// with real-time scheduling only where the host grants it (a host that
// refuses it has no such figure to give; the refusal is printed instead),
// and a quick run (quick_run.h) gives each row one second, not ten, at the
// top rate alone (a slower rate takes seconds more to drain its ring).
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const bool quick = QuickBenchRun();
  const int64_t seconds = quick ? 1 : 10;
  const std::vector<int64_t> rates = quick ? std::vector<int64_t>{24000} : std::vector<int64_t>{2000, 8000, 24000};
  const std::string refusal = platform::RealTimeSchedulingRefusal();
  std::vector<int64_t> real_time = {0, 1};
  if (!refusal.empty()) {
    std::fprintf(stderr, "BM_StepTiming without its rows rt:1 on this host: %s\n", refusal.c_str());
    real_time = {0};
  }
  benchmark::RegisterBenchmark("BM_StepTiming", BM_StepTiming)
      ->ArgNames({"rate", "s", "load", "rt"})
      ->ArgsProduct({rates, {seconds}, {0, 1}, real_time})
      ->Iterations(1)
      ->Unit(benchmark::kSecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_ContourJob", BM_ContourJob)
      ->Args({24000, seconds})
      ->Iterations(1)
      ->Unit(benchmark::kSecond)
      ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
