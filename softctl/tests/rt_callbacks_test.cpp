// The real-time module's callbacks on the driver library in virtual time:
// what the step, phase-pattern and toggle callbacks write to the simulated
// port space, with the cycle callback keeping the step ring filled.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "base/controller_params.h"
#include "controller/driver_rt_module.h"
#include "driver_rt_fixture.h"
#include "simkernel/port_backend.h"
#include "simkernel/sim_kernel.h"
#include "steps/step_memory.h"
#include "steps/step_queue.h"

namespace tvlink_test {
namespace {

constexpr uint16_t kControlPort = 0x37A;
constexpr uint16_t kTogglePort = 0x278;
constexpr uint32_t kStepInterval = 62;  // 992 units, about 100 us
constexpr int64_t kStepPeriod_100ns = kStepInterval * 16;
constexpr int64_t kPulse_100ns = 40;  // TZ 50
// The longest a step tick busy-waits: the timer's lead and the pulse.
constexpr int64_t kStepBusyWait_100ns = 100 + kPulse_100ns;
constexpr uint64_t kTwoSeconds_100ns = 20'000'000;

// The synthetic cycle: keeps the ring filled with one kind of step entry.
std::atomic<int> g_cycles{0};
std::atomic<bool> g_top_up{true};
std::atomic<uint8_t> g_stepdir{0x03};

bool TopUpRing() {
  ++g_cycles;
  while (g_top_up && tvlink::step_queue_fill() < 64) {
    tvlink::step_queue_count_queued_step();
    tvlink::step_queue_put(g_stepdir, kStepInterval, 0);
  }
  return true;
}

class RtCallbacksTest : public DriverTest {
 protected:
  explicit RtCallbacksTest(uint64_t start_100ns = 0) : DriverTest(start_100ns) { Reset(); }
  explicit RtCallbacksTest(RealTime real_time) : DriverTest(real_time) { Reset(); }
  void Reset() {
    tvlink::restore_builtin_parameters();
    tvlink::set_param(tvlink::Param::SPORT, kStepPort);
    tvlink::set_param(tvlink::Param::TZ, 50);
    g_cycles = 0;
    g_top_up = true;
    g_stepdir = 0x03;
  }
  ~RtCallbacksTest() override {
    tvlink::detach_step_blocks();
    module_.stop();
  }

  void Start(bool phase_pattern = false) {
    tvlink::RtStartSettings settings;
    settings.phase_pattern_output = phase_pattern;
    result_ = module_.start(settings);
    ASSERT_EQ(result_.driver_error, 0);
    tvlink::attach_step_blocks(result_.step, result_.toggle);
  }
  void Run(uint64_t units) { Advance(units, module_.cycle_callback_handle()); }
  static std::vector<vemrel::PortWrite> WritesTo(uint16_t port) {
    std::vector<vemrel::PortWrite> writes;
    for (const vemrel::PortWrite& write : PortWrites()) {
      if (write.port == port) writes.push_back(write);
    }
    return writes;
  }

  tvlink::DriverRtModule module_{TopUpRing};
  tvlink::RtStartResult result_;
};

class StepOutputTest : public RtCallbacksTest, public ::testing::WithParamInterface<int> {};

// Two seconds of the whole start: step ticks every 992 units with a pulse of
// the pulse delay, a cycle about every millisecond, and after 10000 quiet
// ticks the charge pump's 5 kHz square wave and the 50-slot PWM.
TEST_P(StepOutputTest, TwoSecondsOfStepsTogglesAndCycles) {
  const bool inverted = GetParam() != 0;
  tvlink::set_param(tvlink::Param::TINV, GetParam());
  const int64_t start = MachineTime();
  Start();
  tvlink::set_output_port(0, kTogglePort);
  tvlink::set_toggle_output(0, kTogglePort, 0x01, false);
  tvlink::set_toggle_output(1, kTogglePort, 0x02, false);
  Run(kTwoSeconds_100ns);

  const std::vector<vemrel::PortWrite> steps = WritesTo(kStepPort);
  ASSERT_EQ(steps.size() % 2, 0u);
  EXPECT_GE(steps.size() / 2, 19000u);
  const uint8_t stepdir = result_.step->stepdir[1];
  const uint32_t first_mask = inverted ? 0xFF : 0x55;
  const uint32_t second_mask = inverted ? 0x55 : 0xFF;
  EXPECT_EQ(steps[0].time, start + 20000);  // one idle tick before the first cycle filled the ring
  for (std::size_t i = 0; i < steps.size(); i += 2) {
    ASSERT_EQ(steps[i].value, stepdir & first_mask) << i;
    ASSERT_EQ(steps[i + 1].value, stepdir & second_mask) << i;
    // A low pulse with TINV 0, a high one with TINV 1, of the pulse delay.
    ASSERT_EQ((steps[i].value & 0x02) != 0, inverted) << i;
    ASSERT_EQ((steps[i + 1].value & 0x02) != 0, !inverted) << i;
    ASSERT_EQ(steps[i + 1].time - steps[i].time, kPulse_100ns) << i;
    if (i > 0) {
      ASSERT_EQ(steps[i].time - steps[i - 2].time, kStepPeriod_100ns) << i;
    }
  }
  EXPECT_GE(g_cycles.load(), 1800);
  EXPECT_LE(g_cycles.load(), 2100);

  // The toggle timer re-arms from when its tick ran, so a tick that comes
  // while a step tick busy-waits runs that much later, and so do the rest.
  const std::vector<vemrel::PortWrite> toggles = WritesTo(kTogglePort);
  const int64_t quiet_end = start + 10000 + 10000 * 1000;
  ASSERT_GE(toggles.size(), 9500u);
  EXPECT_GE(toggles[0].time, quiet_end);
  EXPECT_LE(toggles[0].time, quiet_end + 10000 * kStepBusyWait_100ns);
  for (std::size_t i = 0; i < toggles.size(); ++i) {
    ASSERT_EQ((toggles[i].value & 0x01) != 0, i % 2 == 0) << i;
    ASSERT_EQ((toggles[i].value & 0x02) != 0, (i + 1) % 50 < 40) << i;
    if (i > 0) {
      ASSERT_GE(toggles[i].time - toggles[i - 1].time, 1000) << i;
      ASSERT_LE(toggles[i].time - toggles[i - 1].time, 1000 + kStepBusyWait_100ns) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tinv, StepOutputTest, ::testing::Values(0, 1));

// X forward and Y back through the phase patterns, each latched by a strobe
// on the control register; no toggle callback runs.
TEST_F(RtCallbacksTest, PhasePatternOutputStepsThroughThePatterns) {
  g_stepdir = 0x03 | 0x08;
  Start(true);
  tvlink::set_output_port(0, kControlPort);
  tvlink::set_output_value(0, 0x04);
  Run(200'000);

  const uint8_t* patterns = result_.step->phase_patterns;
  const std::vector<vemrel::PortWrite> writes = PortWrites();
  std::vector<vemrel::PortWrite> pattern_writes = WritesTo(kStepPort);
  ASSERT_GE(pattern_writes.size(), 32u);
  for (std::size_t k = 1; k <= 16; ++k) {
    EXPECT_EQ(pattern_writes[2 * (k - 1)].value, patterns[k % 8]) << k;
    EXPECT_EQ(pattern_writes[2 * (k - 1) + 1].value, patterns[(8 - k % 8) % 8] + 0x40u) << k;
  }
  // One step: output port, then per axis pattern, strobe on, strobe off, 10 units apart.
  std::size_t first = 0;
  while (writes[first].port != kStepPort) ++first;
  ASSERT_GE(first, 1u);
  const uint16_t ports[] = {kStepPort, kControlPort, kControlPort, kStepPort, kControlPort, kControlPort};
  const uint32_t controls[] = {0, 0x05, 0x04, 0, 0x05, 0x04};
  EXPECT_EQ(writes[first - 1].port, kControlPort);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(writes[first + i].port, ports[i]) << i;
    if (ports[i] == kControlPort) {
      EXPECT_EQ(writes[first + i].value, controls[i]) << i;
    }
    EXPECT_EQ(writes[first + i].time - writes[first].time, static_cast<int64_t>(10 * i)) << i;
  }
  EXPECT_TRUE(WritesTo(kTogglePort).empty());
}

// The simulated machine behind the port follows the phase patterns: X as
// far forward and Y as far back as the controller stepped them.
TEST_F(RtCallbacksTest, TheSimulatedMachineFollowsThePhasePatterns) {
  g_stepdir = 0x03 | 0x08;
  Start(true);
  vemrel::SimPortSpace& port_space = vemrel::SimKernel::instance().portSpace();
  SimMachineConfig config = port_space.machineConfig();
  config.phase_pattern = 1;
  port_space.configureMachine(config);
  const int32_t x_start = tvlink::get_axis_position(0);
  const int32_t y_start = tvlink::get_axis_position(1);
  Run(200'000);

  const SimMachineState machine = port_space.machineState();
  const int32_t x_moved = tvlink::get_axis_position(0) - x_start;
  EXPECT_GE(x_moved, 100);
  EXPECT_EQ(machine.position[0] - config.axes[0].start, x_moved);
  EXPECT_EQ(machine.position[1] - config.axes[1].start, tvlink::get_axis_position(1) - y_start);
  EXPECT_EQ(machine.position[1] - config.axes[1].start, -x_moved);
  EXPECT_EQ(machine.steps[2], 0u);
  EXPECT_EQ(machine.lost_steps[0] + machine.lost_steps[1], 0u);
}

// A held ring outputs nothing; a "Warte50ms" entry of 3 holds for three 50-ms ticks, then passes.
TEST_F(RtCallbacksTest, HeldRingAndFiftyMillisecondWaits) {
  g_top_up = false;
  Start();
  tvlink::step_queue_put_special(tvlink::kSpecialWait50ms, 3);
  tvlink::step_queue_count_queued_step();
  tvlink::step_queue_put(0x03, kStepInterval, 0);
  std::atomic_ref<uint32_t>(result_.step->read_index).fetch_or(tvlink::kStepRingHeld);
  Run(100'000);
  EXPECT_TRUE(WritesTo(kStepPort).empty());
  EXPECT_FALSE(tvlink::get_waiting());

  std::atomic_ref<uint32_t>(result_.step->read_index).fetch_and(~tvlink::kStepRingHeld);
  const int64_t released = MachineTime();
  Run(1'400'000);
  EXPECT_TRUE(WritesTo(kStepPort).empty());
  EXPECT_TRUE(tvlink::get_waiting());
  Run(400'000);
  const std::vector<vemrel::PortWrite> steps = WritesTo(kStepPort);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_GE(steps[0].time - released, 3 * 500'000);
  EXPECT_LE(steps[0].time - released, 3 * 500'000 + 2 * 1000);
  EXPECT_FALSE(tvlink::get_waiting());
  EXPECT_EQ(tvlink::step_queue_steps(), 0);
}

struct WaitInputCase {
  const char* name;
  uint32_t kind;
  uint8_t holding_state;  // the input's state that keeps the steps back
};

class WaitInputTest : public RtCallbacksTest, public ::testing::WithParamInterface<WaitInputCase> {};

// A wait for an input keeps the step behind it off the port for as long as
// the input says wait, and lets it go in the tick that finds it changed.
TEST_P(WaitInputTest, TheStepBehindAWaitForAnInputWaitsForIt) {
  constexpr uint8_t kInput = 5;
  const WaitInputCase& c = GetParam();
  g_top_up = false;
  Start();
  result_.step->input_states[kInput] = c.holding_state;
  tvlink::step_queue_put_special(c.kind, kInput);
  tvlink::step_queue_count_queued_step();
  tvlink::step_queue_put(0x03, kStepInterval, 0);
  Run(100'000);
  EXPECT_TRUE(WritesTo(kStepPort).empty());
  EXPECT_TRUE(tvlink::get_waiting());

  result_.step->input_states[kInput] = c.holding_state == 0 ? 1 : 0;
  Run(20'000);
  EXPECT_EQ(WritesTo(kStepPort).size(), 2u);
  EXPECT_FALSE(tvlink::get_waiting());
  EXPECT_EQ(tvlink::step_queue_steps(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WaitInputTest,
                         ::testing::Values(WaitInputCase{"UntilOn", tvlink::kSpecialWaitInput, 0},
                                           WaitInputCase{"UntilOff", tvlink::kSpecialWaitInputNegated, 1}),
                         [](const ::testing::TestParamInfo<WaitInputCase>& c) { return std::string(c.param.name); });

struct OverrideCase {
  uint32_t override_value;
  uint32_t class_min_interval;  // 0: the initial minimum, 10000
  int64_t spacing_100ns;
};

class OverrideTest : public RtCallbacksTest, public ::testing::WithParamInterface<OverrideCase> {};

// Under override mode 1 a step's delay scales by 128 / value, but not below
// its ramp class's minimum; a value of 0 leaves it as it is.
TEST_P(OverrideTest, StepDelayUnderOverride) {
  const OverrideCase& c = GetParam();
  g_top_up = false;
  Start();
  tvlink::set_override_value(c.override_value);
  tvlink::set_class_min_delay(0, c.class_min_interval);
  tvlink::set_current_ramp_class(0);
  Run(1000);  // the first tick comes before its target and finds the ring empty
  tvlink::step_queue_put_special(tvlink::kSpecialOverride, 1);
  for (int i = 0; i < 3; ++i) {
    tvlink::step_queue_count_queued_step();
    tvlink::step_queue_put(0x03, 100, 0);
  }
  Run(100'000);
  const std::vector<vemrel::PortWrite> steps = WritesTo(kStepPort);
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_EQ(steps[2].time - steps[0].time, c.spacing_100ns);
  EXPECT_EQ(steps[4].time - steps[2].time, c.spacing_100ns);
}

INSTANTIATE_TEST_SUITE_P(Values, OverrideTest,
                         ::testing::Values(OverrideCase{256, 1, 800}, OverrideCase{256, 100, 1700},
                                           OverrideCase{0, 1, 1600}, OverrideCase{64, 1, 3200}));

// The specials that go on take effect in step time, all in one tick up to the next step.
TEST_F(RtCallbacksTest, SpecialEntriesTakeEffectBeforeTheNextStep) {
  g_top_up = false;
  Start();
  tvlink::step_queue_put_special(tvlink::kSpecialSetOutput, 5);
  tvlink::step_queue_put_special(tvlink::kSpecialSetOutput, static_cast<uint8_t>(-7));
  tvlink::step_queue_put_special(tvlink::kSpecialSignal, 0xA5);
  tvlink::step_queue_put_special(tvlink::kSpecialCommandIncrement, 0);
  tvlink::step_queue_put_special(tvlink::kSpecialSpindle, 200);
  result_.step->output_states[7] = 1;
  tvlink::step_queue_put_special(tvlink::kSpecialDirection, 0x01);
  tvlink::step_queue_count_queued_step();
  tvlink::step_queue_put(0x03, kStepInterval, 0);
  Run(1000);  // the first tick: every special up to the direction change
  EXPECT_EQ(result_.step->output_states[5], 1);
  EXPECT_EQ(result_.step->output_states[7], 0);
  for (int bit = 0; bit < 8; ++bit) EXPECT_EQ(result_.step->output_states[242 + bit], (0xA5 >> bit) & 1) << bit;
  EXPECT_EQ(tvlink::get_command_counter(), 1u);
  EXPECT_EQ(tvlink::get_spindle_value(), 200u);
  EXPECT_EQ(tvlink::get_motion_state(), 1u);
  EXPECT_TRUE(WritesTo(kStepPort).empty());
  // The start set the first target 1 ms ahead; the direction pause adds 100 us to it.
  Run(10'500);
  EXPECT_EQ(WritesTo(kStepPort).size(), 2u);
  EXPECT_EQ(tvlink::get_motion_state(), 2u);
}

// A tick that comes 76 ms late (the timer thread stalled) outputs its step
// and goes on at the steps' own rate from there: no burst of the steps that
// fell due meanwhile, one slip of the schedule for the cycle to report.
TEST_F(RtCallbacksTest, ALateTickMovesTheScheduleOnInsteadOfCatchingUp) {
  constexpr uint32_t kFastInterval = 26;  // 24,000 steps/s
  constexpr int64_t kFastPeriod_100ns = kFastInterval * 16;
  constexpr uint64_t kStall_100ns = 760'000;
  g_top_up = false;
  Start();
  const auto queue_steps = [](int count) {
    for (int i = 0; i < count; ++i) {
      tvlink::step_queue_count_queued_step();
      tvlink::step_queue_put(0x03, kFastInterval, 0);
    }
  };
  queue_steps(4000);
  Run(200'000);
  uint32_t slips = 0;
  uint32_t late = 0;
  EXPECT_FALSE(tvlink::take_schedule_slips(&slips, &late));
  vemrel::SimTimerEngine& engine = vemrel::SimKernel::instance().timers().engine();
  engine.hold(true);
  Run(kStall_100ns);
  engine.hold(false);
  const int64_t released = MachineTime();
  Run(200'000);

  const std::vector<vemrel::PortWrite> steps = WritesTo(kStepPort);
  ASSERT_GE(steps.size(), 2u * 900);
  int64_t after_stall = 0;
  for (std::size_t i = 2; i < steps.size(); i += 2) {
    ASSERT_GE(steps[i].time - steps[i - 2].time, kFastPeriod_100ns) << i;
    if (steps[i].time >= released) ++after_stall;
  }
  // The steps' rate from the late tick on (busy waits spend virtual time
  // too), not the 1,800 that fell due in the stall on top.
  const int64_t since_release = static_cast<int64_t>(MachineTime()) - released;
  EXPECT_LE(after_stall, since_release / kFastPeriod_100ns + 1);
  EXPECT_GE(after_stall, since_release / kFastPeriod_100ns - 1);
  ASSERT_TRUE(tvlink::take_schedule_slips(&slips, &late));
  EXPECT_EQ(slips, 1u);
  EXPECT_GE(late, kStall_100ns - 200'000);
  EXPECT_FALSE(tvlink::take_schedule_slips(&slips, &late));
}

// Holds one step's port write up by a chosen time, as a host that takes the
// timer thread away just before the write (the step comes that much after it
// was due).
class StepHolder final : public vemrel::PortBackend {
 public:
  StepHolder() { vemrel::SimKernel::instance().setPortBackend(this); }
  ~StepHolder() override { vemrel::SimKernel::instance().setPortBackend(nullptr); }
  // The step_number-th step from now waits units before it reaches the port.
  void Hold(int step_number, uint32_t units) {
    hold_at_ = steps_ + step_number;
    hold_units_ = units;
  }
  std::uint32_t read(std::uint16_t port, unsigned size) override { return behind_.read(port, size); }
  void write(std::uint16_t port, std::uint32_t value, unsigned size) override {
    if (port == kStepPort && (value & 0x02) == 0 && ++steps_ == hold_at_) {
      vemrel::SimKernel::instance().timers().spendVirtualTime(hold_units_);
    }
    behind_.write(port, value, size);
  }

 private:
  vemrel::PortBackend& behind_ = vemrel::SimKernel::instance().portSpace();
  int steps_ = 0;
  int hold_at_ = -1;
  uint32_t hold_units_ = 0;
};

// A stall is judged by the steps it held back at the axis's rate, against
// when the step was due: more than 8 counts (a motor may have lost steps),
// 8 or fewer are a slip a running motor rides through, at any rate. Below its
// ramp class's start speed (or with the start speed unknown) no stall
// counts. The lags sit half a step either side of the limit.
TEST_F(RtCallbacksTest, AStallCountsWhenItHeldBackMoreThanEightStepsAtTheAxissRate) {
  // Intervals of 1.6 us: 2,000 steps/s 312, 8,000 78, 24,000 26.
  constexpr uint32_t k2000 = 312;
  constexpr uint32_t k8000 = 78;
  constexpr uint32_t k24000 = 26;
  // Start intervals: class 0 1,000 steps/s, class 1 3,000 steps/s, class 2 unknown.
  constexpr uint32_t kClassStart[] = {625, 208, 0};
  const struct {
    uint32_t interval;
    double lag_steps;
    int8_t ramp_class;
    bool counted;
  } cases[] = {
      {k2000, 7.5, 0, false},  {k2000, 8.5, 0, true},    // 3.74 ms, 4.24 ms
      {k8000, 7.5, 0, false},  {k8000, 8.5, 0, true},    // 0.94 ms, 1.06 ms
      {k8000, 8, 0, false},                              // 8 steps are not more than 8
      {k24000, 7.5, 0, false}, {k24000, 8.5, 0, true},   // 0.31 ms, 0.35 ms
      {k24000, 21.6, 0, true},                           // 0.9 ms
      {k2000, 3, 0, false},                              // a 1.5 ms hiccup at 10 mm/s
      {k2000, 40, 1, false},   {k8000, 40, 1, true},     // class 1: below, above its start speed
      {208, 40, 1, false},                               // class 1 at its start speed
      {k24000, 40, 2, false},
  };
  g_top_up = false;
  StepHolder holder;
  Start();
  for (int ramp_class = 0; ramp_class < 3; ++ramp_class) {
    tvlink::set_class_start_delay(ramp_class, kClassStart[ramp_class]);
  }
  uint32_t stalls_before = 0;
  for (const auto& c : cases) {
    const uint32_t period = c.interval * 16;
    const auto lag = static_cast<uint32_t>(c.lag_steps * period);
    tvlink::set_current_ramp_class(c.ramp_class);
    for (int i = 0; i < 40; ++i) {
      tvlink::step_queue_count_queued_step();
      tvlink::step_queue_put(0x03, c.interval, 0);
    }
    holder.Hold(20, lag);
    Run(uint64_t{45} * period + lag + 20'000);
    ASSERT_EQ(tvlink::step_queue_steps(), 0) << c.interval << " " << c.lag_steps;
    uint32_t stalls = 0;
    uint32_t late = 0;
    EXPECT_EQ(tvlink::take_schedule_stalls(&stalls, &late), c.counted)
        << c.interval << " " << c.lag_steps << " class " << int{c.ramp_class};
    if (c.counted) {
      EXPECT_EQ(stalls, stalls_before + 1);
      EXPECT_EQ(late, lag) << c.interval << " " << c.lag_steps;
      stalls_before = stalls;
    }
  }
  tvlink::set_current_ramp_class(0);
}

// A step held up inside its tick (the tick started on time, its thread was
// taken away before the port write) counts the next delay from its write,
// not from the tick's target.
TEST_F(RtCallbacksTest, AStepHeldUpInsideItsTickCountsTheNextDelayFromItsWrite) {
  constexpr uint32_t kFastInterval = 26;
  constexpr int64_t kFastPeriod_100ns = kFastInterval * 16;
  constexpr uint32_t kHeldUp_100ns = 300;
  class HoldUpFifthStep final : public vemrel::PortBackend {
   public:
    HoldUpFifthStep() { vemrel::SimKernel::instance().setPortBackend(this); }
    ~HoldUpFifthStep() override { vemrel::SimKernel::instance().setPortBackend(nullptr); }
    std::uint32_t read(std::uint16_t port, unsigned size) override { return behind_.read(port, size); }
    void write(std::uint16_t port, std::uint32_t value, unsigned size) override {
      if (port == kStepPort && (value & 0x02) == 0 && ++steps_ == 5) {
        vemrel::SimKernel::instance().timers().spendVirtualTime(kHeldUp_100ns);
      }
      behind_.write(port, value, size);
    }

   private:
    vemrel::PortBackend& behind_ = vemrel::SimKernel::instance().portSpace();
    int steps_ = 0;
  } hold_up;
  g_top_up = false;
  Start();
  for (int i = 0; i < 10; ++i) {
    tvlink::step_queue_count_queued_step();
    tvlink::step_queue_put(0x03, kFastInterval, 0);
  }
  Run(30'000);
  const std::vector<vemrel::PortWrite> steps = WritesTo(kStepPort);
  ASSERT_EQ(steps.size(), 20u);
  for (std::size_t i = 2; i < steps.size(); i += 2) {
    EXPECT_GE(steps[i].time - steps[i - 2].time, kFastPeriod_100ns) << i;
  }
  EXPECT_EQ(steps[8].time - steps[6].time, kFastPeriod_100ns + kHeldUp_100ns);
}

// A tick far ahead of its target (here the first after the start, 100 us in
// where the target is 1 ms) runs the specials in front but leaves a step for
// its time.
TEST_F(RtCallbacksTest, AStepWaitsForItsTargetWhenTheTickComesFarEarly) {
  g_top_up = false;
  const int64_t start = MachineTime();
  Start();
  tvlink::step_queue_put_special(tvlink::kSpecialCommandIncrement, 0);
  tvlink::step_queue_count_queued_step();
  tvlink::step_queue_put(0x03, kStepInterval, 0);
  Run(1000);
  EXPECT_EQ(tvlink::get_command_counter(), 1u);
  EXPECT_TRUE(WritesTo(kStepPort).empty());
  Run(10'000);
  const std::vector<vemrel::PortWrite> steps = WritesTo(kStepPort);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].time, start + 10'000);
}

// A target further ahead than any delay sets it (the machine time's low 32
// bits came round past it while the machine slept) is taken as passed: the
// step goes out at the next tick, not after the wrap.
TEST_F(RtCallbacksTest, AStaleTargetDoesNotHoldTheStepsUntilTheClockWraps) {
  g_top_up = false;
  Start();
  Run(20'000);
  tvlink::step_queue_count_queued_step();
  tvlink::step_queue_put(0x03, kStepInterval, 0);
  result_.step->next_tick_target_100ns = MachineTime() + 0x7000'0000u;
  Run(20'000);
  EXPECT_EQ(WritesTo(kStepPort).size(), 2u);
}

// The ramp follower counts a step before it publishes it; ticks that find
// the ring empty in between leave that count alone, so the cycle never sees
// no step queued while one still waits in the ring (a reference run's
// release took that for steps lost and planned them again).
TEST_F(RtCallbacksTest, TicksBetweenTheCountAndThePublicationOfAStepKeepItsCount) {
  g_top_up = false;
  Start();
  Run(20'000);
  tvlink::step_queue_count_queued_step();
  Run(20'000);  // ticks on the empty ring
  EXPECT_EQ(tvlink::step_queue_steps(), 1);
  tvlink::step_queue_put(0x03, kStepInterval, 0);
  EXPECT_EQ(tvlink::step_queue_steps(), 1);
  Run(20'000);
  EXPECT_EQ(WritesTo(kStepPort).size(), 2u);
  EXPECT_EQ(tvlink::step_queue_steps(), 0);
}

// The 4th axis's steps move its position by their increments, forward on
// its plus pattern and back on its minus pattern, beside X's.
TEST_F(RtCallbacksTest, FourthAxisStepsCountItsPosition) {
  tvlink::set_param(tvlink::Param::RES12, 1);  // its direction line as appended
  g_top_up = false;
  Start();
  const int32_t x_start = tvlink::get_axis_position(0);
  const int32_t fourth_start = tvlink::get_axis_position(3);
  const uint8_t stepdirs[] = {0xC0, 0xC0, 0xC3, 0xC0, 0x80, 0x83, 0x80};
  for (const uint8_t stepdir : stepdirs) {
    tvlink::step_queue_count_queued_step();
    tvlink::step_queue_put(stepdir, kStepInterval, 0);
  }
  Run(100'000);
  EXPECT_EQ(tvlink::get_axis_position(3) - fourth_start, 4 - 3);
  EXPECT_EQ(tvlink::get_axis_position(0) - x_start, 2);
  const std::vector<vemrel::PortWrite> steps = WritesTo(kStepPort);
  ASSERT_EQ(steps.size(), 2 * std::size(stepdirs));
  EXPECT_EQ(steps[0].value, 0xC0 & 0x55);
  EXPECT_EQ(steps[1].value, 0xC0);
  EXPECT_EQ(tvlink::step_queue_steps(), 0);
}

// The step timer fires 10 us before the tick's target and the tick
// busy-waits the rest: nothing is written 101 units before the target, the
// step is written at the target as soon as the time reaches 100 before it.
TEST_F(RtCallbacksTest, TheTimerFiresTenMicrosecondsBeforeTheTarget) {
  g_top_up = false;
  Start();
  for (int i = 0; i < 3; ++i) {
    tvlink::step_queue_count_queued_step();
    tvlink::step_queue_put(0x03, kStepInterval, 0);
  }
  Run(10'500);  // the first step: at the start's target, 1 ms in
  const std::vector<vemrel::PortWrite> first = WritesTo(kStepPort);
  ASSERT_EQ(first.size(), 2u);
  const int64_t target = first[0].time + kStepPeriod_100ns;
  Run(static_cast<uint64_t>(target - 101 - MachineTime()));
  EXPECT_EQ(WritesTo(kStepPort).size(), 2u);
  Run(1);
  const std::vector<vemrel::PortWrite> second = WritesTo(kStepPort);
  ASSERT_EQ(second.size(), 4u);
  EXPECT_EQ(second[2].time, target);
}

class MachineTimeWrapTest : public RtCallbacksTest {
 protected:
  MachineTimeWrapTest() : RtCallbacksTest(0x1'0000'0000ull - 50'000) {}
};

// Only the machine time's low 32 bits count: the ticks keep their period across the wrap.
TEST_F(MachineTimeWrapTest, StepTicksKeepTheirPeriodAcrossTheWrap) {
  Start();
  Run(200'000);
  const std::vector<vemrel::PortWrite> steps = WritesTo(kStepPort);
  ASSERT_GE(steps.size(), 200u);
  EXPECT_LT(steps.front().time, 0x1'0000'0000ll);
  EXPECT_GT(steps.back().time, 0x1'0000'0000ll);
  for (std::size_t i = 2; i < steps.size(); i += 2) {
    ASSERT_EQ(steps[i].time - steps[i - 2].time, kStepPeriod_100ns) << i;
  }
}

class RealTimeStepsTest : public RtCallbacksTest {
 protected:
  RealTimeStepsTest() : RtCallbacksTest(RealTime{}) {}
};

// On the real-time timer thread the same module outputs what the ring holds
// and runs its cycles.
TEST_F(RealTimeStepsTest, QueuedStepsReachThePortAndCyclesRun) {
  g_top_up = false;
  Start();
  const int32_t start_position = tvlink::get_axis_position(0);
  for (int i = 0; i < 50; ++i) {
    tvlink::step_queue_count_queued_step();
    tvlink::step_queue_put(0x03, kStepInterval, 0);
  }
  // Generous for a busy machine; ends as soon as the ring is drained.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((tvlink::step_queue_steps() != 0 || g_cycles.load() < 3) && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(tvlink::step_queue_steps(), 0);
  EXPECT_GE(g_cycles.load(), 3);
  EXPECT_EQ(WritesTo(kStepPort).size(), 100u);
  EXPECT_EQ(tvlink::get_axis_position(0) - start_position, 50);
}

// The ports of the real-time tests below: the step callback's first write to
// the step port waits until the test lets it go.
class HeldStepWrite final : public vemrel::PortBackend {
 public:
  explicit HeldStepWrite(vemrel::PortBackend& behind) : behind_(behind) {
    vemrel::SimKernel::instance().setPortBackend(this);
  }
  ~HeldStepWrite() override {
    release();
    vemrel::SimKernel::instance().setPortBackend(nullptr);
  }
  std::uint32_t read(std::uint16_t port, unsigned size) override { return behind_.read(port, size); }
  void write(std::uint16_t port, std::uint32_t value, unsigned size) override {
    if (port == kStepPort && !entered_.exchange(true)) {
      while (!released_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      left_ = true;
    }
    behind_.write(port, value, size);
  }
  bool entered() const { return entered_.load(); }
  bool left() const { return left_.load(); }
  void release() { released_ = true; }

 private:
  vemrel::PortBackend& behind_;
  std::atomic<bool> entered_{false};
  std::atomic<bool> released_{false};
  std::atomic<bool> left_{false};
};

// The stop removes the step callback only once a tick that is under way has
// ended, and frees the step ring after that: the tick never touches freed
// memory.
TEST_F(RealTimeStepsTest, TheStopWaitsForARunningTickBeforeFreeingTheRing) {
  g_top_up = false;
  HeldStepWrite ports(vemrel::SimKernel::instance().portSpace());
  Start();
  tvlink::step_queue_count_queued_step();
  tvlink::step_queue_put(0x03, kStepInterval, 0);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!ports.entered() && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(ports.entered());
  tvlink::detach_step_blocks();
  std::atomic<bool> stopped{false};
  bool tick_ended_first = false;
  std::thread stopper([&] {
    module_.stop();
    tick_ended_first = ports.left();
    stopped = true;
  });
  // Well inside the stop's 2-second bound for a tick to end.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(stopped.load());
  ports.release();
  stopper.join();
  EXPECT_TRUE(tick_ended_first);
}

}  // namespace
}  // namespace tvlink_test
