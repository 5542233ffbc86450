// The real-time module on the driver library: its start and stop sequences,
// and a failure forced at every start step, which logs that step's line,
// undoes exactly what the earlier steps created and closes the driver.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "base/controller_display.h"
#include "base/controller_params.h"
#include "controller/driver_rt_module.h"
#include "driver_rt_fixture.h"
#include "platform/parallel_port.h"
#include "platform/system_thread.h"
#include "platform/tests/scripted_parallel_port.h"
#include "simkernel/sim_kernel.h"
#include "steps/step_memory.h"
#include "vemrel/vemrel.h"

namespace tvlink_test {
namespace {

bool KeepCycling() { return true; }

// Request numbers of the simulated kernel the start sequence uses.
constexpr uint32_t kOpenRequest = 263;
constexpr uint32_t kCalibrateRequest = 369;
constexpr uint32_t kMapBlockRequest = 402;
constexpr uint32_t kCreateCallBackRequest = 416;
constexpr uint32_t kRemoveCallBackRequest = 417;
constexpr uint32_t kResolutionRequest = 331;
constexpr uint32_t kCreateTimerRequest = 332;
constexpr uint32_t kRemoveTimerRequest = 322;

class DriverRtModuleTest : public DriverTest {
 protected:
  DriverRtModuleTest() {
    tvlink::restore_builtin_parameters();
    tvlink::set_controller_display(&display_);
    tvlink::log_window_open();
  }
  ~DriverRtModuleTest() override {
    tvlink::log_window_close();
    tvlink::set_controller_display(nullptr);
  }
  std::vector<std::string> LogLines() const {
    const auto lines = display_.log_lines();
    return {lines.begin(), lines.end()};
  }

  tvlink::HeadlessDisplay display_;
  tvlink::DriverRtModule module_{KeepCycling};
};

TEST_F(DriverRtModuleTest, StartCreatesInitialisedBlocksAndStopClosesTheDriver) {
  tvlink::set_param(tvlink::Param::TINV, 1);
  const tvlink::RtStartResult result = module_.start({});
  ASSERT_EQ(result.driver_error, 0);
  ASSERT_NE(result.step, nullptr);
  ASSERT_NE(result.toggle, nullptr);
  EXPECT_EQ(result.step->first_step_mask, 0xFF);
  EXPECT_EQ(result.step->second_step_mask, 0x55);
  EXPECT_EQ(result.step->next_tick_target_100ns, MachineTime() + 10000);
  EXPECT_EQ(result.toggle->rearm_delay_100ns, 1000u);
  EXPECT_NE(module_.cycle_callback_handle(), 0u);
  EXPECT_EQ(OpenDevices(), 1u);

  module_.stop();
  EXPECT_EQ(OpenDevices(), 0u);
  EXPECT_EQ(module_.cycle_callback_handle(), 0u);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(DriverRtModuleTest, AFailedOpenLeavesNothingToUndo) {
  ForceFailure(kOpenRequest, 0);
  const tvlink::RtStartResult result = module_.start({});
  EXPECT_NE(result.driver_error, 0);
  EXPECT_STREQ(result.failed_step_log_line, "Error - RTModul OpenDriver");
  EXPECT_EQ(OpenDevices(), 0u);
  module_.stop();  // nothing to stop: no close of a driver it never opened
  EXPECT_TRUE(LogLines().empty());
}

// The machine time's frequency is written as the 32-bit value the module
// passes for it, and nothing beyond.
TEST_F(DriverRtModuleTest, CalibrationWritesA32BitFrequency) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  uint32_t words[2] = {0, 0xA5A5A5A5u};
  EXPECT_EQ(BV_calibrateMachineTime(&words[0], 0), 0u);
  EXPECT_EQ(words[0], 10000000u);
  EXPECT_EQ(words[1], 0xA5A5A5A5u);
  BV_closeDriver();
}

// Ports whose one held port, read by a step tick, keeps the tick waiting
// until the test releases it (or 10 s passed).
class HoldingPorts final : public vemrel::PortBackend {
 public:
  static constexpr uint16_t kHeldPort = 0x279;
  explicit HoldingPorts(vemrel::PortBackend& others) : others_(others) {}
  uint32_t read(uint16_t port, unsigned size) override {
    if (port == kHeldPort && !released) {
      held = true;
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!released && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return others_.read(port, size);
  }
  void write(uint16_t port, uint32_t value, unsigned size) override { others_.write(port, value, size); }

  std::atomic<bool> held{false};
  std::atomic<bool> released{false};

 private:
  vemrel::PortBackend& others_;
};

// A step tick that does not end: the stop removes its callback after the
// wait all the same, and the log names the callback.
TEST_F(DriverRtModuleTest, AStepTickThatDoesNotEndIsRemovedWithALogLineNamingIt) {
  const tvlink::RtStartResult result = module_.start({});
  ASSERT_EQ(result.driver_error, 0);
  module_.set_callback_end_wait(std::chrono::milliseconds(50));
  vemrel::SimKernel& kernel = vemrel::SimKernel::instance();
  HoldingPorts ports(kernel.portSpace());
  kernel.setPortBackend(&ports);
  result.step->input_ports[0] = HoldingPorts::kHeldPort;
  std::thread ticks([] { Advance(20000); });
  while (!ports.held) std::this_thread::yield();
  const std::string line = "Error - RTModul step callback still running after 50 ms, removed";
  std::thread release([&] {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (LogLines().empty() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    ports.released = true;
  });
  module_.stop();
  release.join();
  ticks.join();
  kernel.setPortBackend(nullptr);
  EXPECT_EQ(LogLines(), std::vector<std::string>{line});
  EXPECT_EQ(OpenDevices(), 0u);
}

// A cycle that stays inside for 30 ms once it is held, well within the
// close's 100 ms for a callback's thread to end.
std::atomic<bool> g_hold_cycle{false};
std::atomic<bool> g_cycle_inside{false};
std::atomic<bool> g_cycle_left{false};
bool HeldCycle() {
  if (g_hold_cycle.exchange(false)) {
    g_cycle_inside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    g_cycle_left = true;
  }
  return true;
}

// The driver's last close from outside (the tray's "Close Driver") while a
// cycle runs: the host learns of the loss, and frees what the cycle uses,
// only once that cycle has left the controller.
TEST_F(DriverRtModuleTest, TheDriversLossShowsOnlyOnceTheLastCycleHasLeft) {
  tvlink::DriverRtModule module{HeldCycle};
  ASSERT_EQ(module.start({}).driver_error, 0);
  const uint32_t cycle = module.cycle_callback_handle();
  g_cycle_inside = false;
  g_cycle_left = false;
  g_hold_cycle = true;
  std::thread ticks([cycle] { Advance(20000, cycle); });
  while (!g_cycle_inside) std::this_thread::yield();
  std::thread tray([] { EXPECT_EQ(BV_closeDriver(), 0u); });
  bool lost_while_inside = false;
  uint32_t lost = 0;
  while (lost == 0) {
    lost = module.driver_lost();
    if (lost != 0 && !g_cycle_left) lost_while_inside = true;
  }
  tray.join();
  ticks.join();
  EXPECT_FALSE(lost_while_inside) << std::hex << lost;
  EXPECT_EQ(OpenDevices(), 0u);
  module.stop();  // the module let go of everything: nothing to release
}

std::string RefusingProbe() { return "refused for the test"; }

// A real port: without real-time scheduling the start says so in the log
// window; asked for and refused, the driver does not open.
TEST_F(DriverRtModuleTest, ARealPortWithoutRealTimeIsSaidAtTheStart) {
  platform::ScriptedParallelPort::Reset();
  platform::SetParallelPortOpener(&platform::ScriptedParallelPort::Open);
  platform::SetRealTimeProbe(&RefusingProbe);
  setenv("TORVIK_PARPORT", "/dev/parport-fake", 1);
  unsetenv("TORVIK_REALTIME");
  tvlink::RtStartResult result = module_.start({});
  EXPECT_EQ(result.driver_error, 0);
  EXPECT_STREQ(result.warning_log_line, "Warning - RTModul step timing without real-time priority");
  module_.stop();

  setenv("TORVIK_REALTIME", "1", 1);
  result = module_.start({});
  EXPECT_NE(result.driver_error, 0);
  EXPECT_STREQ(result.failed_step_log_line, "Error - RTModul OpenDriver");
  EXPECT_EQ(OpenDevices(), 0u);
  unsetenv("TORVIK_REALTIME");
  unsetenv("TORVIK_PARPORT");
  result = module_.start({});
  EXPECT_EQ(result.warning_log_line, nullptr) << "the simulated machine alone";
  module_.stop();
  platform::SetRealTimeProbe(nullptr);
  platform::SetParallelPortOpener(nullptr);
}

// An output a parameter file put on a port without an output register (the
// driver refuses such a declaration): the outputs of the machine's own
// ports are declared all the same and go off at the driver's close, and the
// log names the port left out.
TEST_F(DriverRtModuleTest, AnOffStateByteOnAPortWithoutAnOutputIsLeftOutAndNamed) {
  ASSERT_EQ(module_.start({}).driver_error, 0);
  const tvlink::OutputOffByte off[] = {{0x378, 0x00}, {0xFFFF, 0x00}, {0x37A, 0x0B}};
  EXPECT_FALSE(module_.declare_outputs_off(off, 3));
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Error - RTModul no output at port FFFFh, its off state not declared"});
  BV_outpb(0x378, 0x10);
  BV_outpb(0x37A, 0x04);
  module_.stop();
  vemrel::SimPortSpace& ports = vemrel::SimKernel::instance().portSpace();
  EXPECT_EQ(ports.read(0x378, 1), 0x00u);
  EXPECT_EQ(ports.read(0x37A, 1), 0x0Bu);
  for (const vemrel::PortWrite& write : PortWrites()) EXPECT_NE(write.port, 0xFFFF);
}

struct FailingStep {
  const char* name;
  uint32_t request;
  uint32_t passes;  // requests of that number that succeed first
  bool phase_pattern;
  const char* log_line;
};

class DriverRtModuleFailureTest : public DriverRtModuleTest, public ::testing::WithParamInterface<FailingStep> {};

int Count(const SimRequestLog& log, uint32_t request) {
  const uint32_t shown = std::min<uint32_t>(log.count, kSimLogEntries);
  return static_cast<int>(std::count(log.numbers, log.numbers + shown, request));
}

TEST_P(DriverRtModuleFailureTest, AFailedStepUndoesWhatTheStartCreated) {
  const FailingStep& step = GetParam();
  // The test's own open keeps the device, and its request log, readable.
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  ASSERT_EQ(BV_setDriverConfig(SIM_KERNEL_SVC, kSimRequestLog, nullptr), 0u);
  ForceFailure(step.request, step.passes);

  tvlink::RtStartSettings settings;
  settings.phase_pattern_output = step.phase_pattern;
  const tvlink::RtStartResult result = module_.start(settings);
  EXPECT_NE(result.driver_error, 0);
  ASSERT_NE(result.failed_step_log_line, nullptr);
  EXPECT_STREQ(result.failed_step_log_line, step.log_line);
  EXPECT_EQ(result.step, nullptr);
  EXPECT_EQ(result.toggle, nullptr);
  EXPECT_TRUE(LogLines().empty());  // the undo itself went through

  SimRequestLog log{};
  ASSERT_EQ(BV_getDriverConfig(SIM_KERNEL_SVC, kSimRequestLog, &log), 0u);
  ASSERT_LE(log.count, static_cast<uint32_t>(kSimLogEntries));
  const int failed_callback = step.request == kCreateCallBackRequest ? 1 : 0;
  const int failed_timer = step.request == kCreateTimerRequest ? 1 : 0;
  EXPECT_EQ(Count(log, kCreateCallBackRequest) - failed_callback, Count(log, kRemoveCallBackRequest));
  EXPECT_EQ(Count(log, kCreateTimerRequest) - failed_timer, Count(log, kRemoveTimerRequest));
  void* block = nullptr;
  EXPECT_NE(BV_getSharedMem(&block, tvlink::kStepMemoryName), 0u);
  EXPECT_NE(BV_getSharedMem(&block, tvlink::kToggleMemoryName), 0u);

  BV_closeDriver();
  EXPECT_EQ(OpenDevices(), 0u);  // the module closed its own open
}

// The start's steps in order; phase-pattern output creates no toggle callback or timer.
const FailingStep kFailingSteps[] = {
    {"Calibrate", kCalibrateRequest, 0, false, "Error - RTModul CalibrateMachineTime"},
    {"StepMemory", kMapBlockRequest, 0, false, "Error - RTModul CreateSharedMem"},
    {"StepCallBack", kCreateCallBackRequest, 0, false, "Error - RTModul CreateCallBack"},
    {"Resolution", kResolutionRequest, 0, false, "Error - RTModul SetTimerResolution"},
    {"ToggleMemory", kMapBlockRequest, 2, false, "Error - RTModul CreateSharedMem"},
    {"ToggleCallBack", kCreateCallBackRequest, 1, false, "Error - RTModul CreateCallBack"},
    {"ToggleTimer", kCreateTimerRequest, 0, false, "Error - RTModul CreateTimer"},
    {"StepTimer", kCreateTimerRequest, 1, false, "Error - RTModul CreateTimer"},
    {"CycleCallBack", kCreateCallBackRequest, 2, false, "Error - RTModul CreateCallBack"},
    {"CycleTimer", kCreateTimerRequest, 2, false, "Error - RTModul CreateTimer"},
    {"PhaseStepTimer", kCreateTimerRequest, 0, true, "Error - RTModul CreateTimer"},
    {"PhaseCycleCallBack", kCreateCallBackRequest, 1, true, "Error - RTModul CreateCallBack"},
};

INSTANTIATE_TEST_SUITE_P(EveryStep, DriverRtModuleFailureTest, ::testing::ValuesIn(kFailingSteps),
                         [](const ::testing::TestParamInfo<FailingStep>& step) { return std::string(step.param.name); });

}  // namespace
}  // namespace tvlink_test
