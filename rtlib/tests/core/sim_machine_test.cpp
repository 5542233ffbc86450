// Tests of the simulated machine: the controller's step/direction bytes in
// both pulse polarities become positions on every axis, the switches press
// at their configured positions on their pins, the axes stop at the ends of
// their travel, the set-up comes from the registry and the test controls
// of the loaded library, and a kernel-mode routine on a timer homes on it.
#include "simkernel/sim_machine.h"

#include "driver_fixture.h"
#include "platform/timer_resolution.h"
#include "simkernel/sim_machine_settings.h"

namespace vemrel::test {
namespace {

constexpr uint16_t kData = 0x378;
constexpr uint16_t kStatus = 0x379;

// The controller's step/direction byte for one axis: step bit 2a + 1, the
// direction bit 2a set for plus (direction logic 0).
uint8_t stepByte(int axis, bool plus) { return static_cast<uint8_t>((plus ? 0x03 : 0x02) << (2 * axis)); }

// One step as the controller's step callback writes it: the byte with the
// first mask, the pulse, the byte with the second (TINV 0: 0x55 then 0xFF,
// a low pulse; TINV 1: 0xFF then 0x55, a high pulse).
void pulse(SimMachine& machine, uint8_t byte, int tinv) {
  machine.outputWritten(kData, byte & (tinv == 0 ? 0x55 : 0xFF));
  machine.outputWritten(kData, byte & (tinv == 0 ? 0xFF : 0x55));
}

TEST(SimMachineTest, StepsAndDirectionsBecomePositionsOnEveryAxisInBothPolarities) {
  struct Case {
    int tinv;
    uint8_t step_level;       // the step line's level a step is counted at
    uint8_t direction_level;  // the direction line's level for plus
  };
  // Every pulse has one rising edge, at its end with TINV 0 and at its
  // start with TINV 1; only the high pulses of TINV 1 end in a falling edge
  // of their own (a line of TINV 0 falls with the next entry's first write).
  const Case cases[] = {{0, 1, 1}, {1, 1, 1}, {1, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
  for (const Case& test : cases) {
    for (int axis = 0; axis < kSimMachineAxes; ++axis) {
      SimMachineConfig config = SimMachine::defaultConfig();
      for (SimMachineAxis& setup : config.axes) {
        setup.step.level = test.step_level;
        setup.direction.level = test.direction_level;
      }
      SimMachine machine;
      machine.configure(config);
      // The direction bit set means plus when its level is 1, minus when 0.
      const bool set_is_plus = test.direction_level == 1;
      for (int i = 0; i < 5; ++i) pulse(machine, stepByte(axis, true), test.tinv);
      for (int i = 0; i < 2; ++i) pulse(machine, stepByte(axis, false), test.tinv);
      const SimMachineState state = machine.state();
      const int32_t moved = set_is_plus ? 3 : -3;
      for (int other = 0; other < kSimMachineAxes; ++other) {
        SCOPED_TRACE(testing::Message() << "tinv " << test.tinv << " step level " << int{test.step_level}
                                        << " direction level " << int{test.direction_level} << " axis " << axis
                                        << " other " << other);
        EXPECT_EQ(state.position[other], 2000 + (other == axis ? moved : 0));
        EXPECT_EQ(state.steps[other], other == axis ? 7u : 0u);
      }
    }
  }
}

// A diagonal step moves every axis it names, each its own way, and a byte
// that only turns a direction round moves nothing.
TEST(SimMachineTest, OneByteStepsSeveralAxesAndDirectionAloneMovesNothing) {
  SimMachine machine;
  const uint8_t byte = static_cast<uint8_t>(stepByte(0, true) | stepByte(1, false) | stepByte(3, true));
  for (int i = 0; i < 4; ++i) pulse(machine, byte, 0);
  machine.outputWritten(kData, 0x55);  // every direction plus, no step line moves
  machine.outputWritten(kData, 0x55);
  const SimMachineState state = machine.state();
  EXPECT_EQ(state.position[0], 2004);
  EXPECT_EQ(state.position[1], 1996);
  EXPECT_EQ(state.position[2], 2000);
  EXPECT_EQ(state.position[3], 2004);
  machine.outputWritten(0x37A, 0xFF);  // another port: not the step lines
  EXPECT_EQ(machine.state().steps[2], 0u);
}

TEST(SimMachineTest, SwitchesPressAtTheirPositionsOnTheirPins) {
  SimMachineConfig config = SimMachine::defaultConfig();
  config.axes[2].reference_side = 1;  // Z references at its upper end
  config.axes[2].reference = 5000;
  SimMachine machine;
  machine.configure(config);
  struct Case {
    int axis;
    int32_t position;
    uint32_t pressed;  // reference 1, minus limit 2, plus limit 4
  };
  // The plus limits of the default machine: X at 61000, Y 41000, Z 17000,
  // the 4th axis at 1000000 steps.
  const Case cases[] = {
      {0, 1, 0},      {0, 0, 1},         {0, -999, 1},      {0, -1000, 3},       {0, 60999, 0},
      {0, 61000, 4},  {1, -5, 1},        {1, 40999, 0},     {1, 41000, 4},       {2, 4999, 0},
      {2, 5000, 1},   {2, 16999, 1},     {2, 17000, 5},     {3, 0, 1},           {3, 12, 0},
      {3, 999999, 0}, {3, 1000000, 4},
  };
  for (const Case& test : cases) {
    int32_t positions[kSimMachineAxes] = {10, 10, 10, 10};
    positions[test.axis] = test.position;
    machine.place(positions);
    SCOPED_TRACE(testing::Message() << "axis " << test.axis << " at " << test.position);
    EXPECT_EQ(machine.state().switches, test.pressed << (3 * test.axis));
    // Reference switches pull their pins (status bits 3..6) low; any limit
    // switch makes bit 7 read 1.
    const SimMachine::Inputs inputs = machine.inputsOf(kStatus);
    EXPECT_EQ(inputs.mask, 0xF8);
    const uint8_t reference_bit = static_cast<uint8_t>(0x08 << test.axis);
    const uint8_t expected = static_cast<uint8_t>((0x78 & ~((test.pressed & 1) != 0 ? reference_bit : 0)) |
                                                  ((test.pressed & 6) != 0 ? 0x80 : 0));
    EXPECT_EQ(inputs.value, expected);
  }
  EXPECT_EQ(machine.inputsOf(kData).mask, 0);
}

TEST(SimMachineTest, AnAxisStopsAtTheEndsOfItsTravelAndLosesTheSteps) {
  SimMachineConfig config = SimMachine::defaultConfig();
  config.axes[1].start = 0;
  config.axes[1].travel_min = -3;
  config.axes[1].travel_max = 2;
  SimMachine machine;
  machine.configure(config);
  for (int i = 0; i < 5; ++i) pulse(machine, stepByte(1, true), 0);
  EXPECT_EQ(machine.state().position[1], 2);
  EXPECT_EQ(machine.state().lost_steps[1], 3u);
  for (int i = 0; i < 9; ++i) pulse(machine, stepByte(1, false), 0);
  EXPECT_EQ(machine.state().position[1], -3);
  EXPECT_EQ(machine.state().steps[1], 14u);
  EXPECT_EQ(machine.state().lost_steps[1], 7u);
}

TEST(SimMachineTest, ADisabledMachineNeitherMovesNorDrivesInputs) {
  SimMachineConfig config = SimMachine::defaultConfig();
  config.enabled = 0;
  SimMachine machine;
  machine.configure(config);
  pulse(machine, stepByte(0, true), 0);
  EXPECT_EQ(machine.state().steps[0], 0u);
  EXPECT_EQ(machine.inputsOf(kStatus).mask, 0);
}

constexpr uint16_t kControl = 0x37A;
constexpr uint8_t kPatterns[] = {0x27, 0x2D, 0x1C, 0x0D, 0x03, 0x09, 0x38, 0x29};

SimMachine phaseMachine() {
  SimMachineConfig config = SimMachine::defaultConfig();
  config.phase_pattern = 1;
  SimMachine machine;
  machine.configure(config);
  return machine;
}

// As the controller's phase-pattern output writes one: the pattern with the
// axis in bits 6-7, then the strobe on and off with the other control bits kept.
void strobePattern(SimMachine& machine, int axis, uint8_t pattern) {
  machine.outputWritten(kData, static_cast<uint8_t>(pattern + (axis << 6)));
  machine.outputWritten(kControl, 0x05);
  machine.outputWritten(kControl, 0x04);
}

// Every axis starts at the first pattern; from the phase before, each
// strobed pattern is a step plus, a step minus or a lost step.
TEST(SimMachineTest, PhasePatternsDecodeIntoStepsPerAxis) {
  struct Case {
    int from;        // phase the axis stands at
    uint8_t pattern;
    int32_t moved;
    uint32_t lost;
  };
  const Case cases[] = {
      {0, 0x2D, 1, 0}, {0, 0x29, -1, 0}, {7, 0x27, 1, 0}, {3, 0x1C, -1, 0}, {4, 0x09, 1, 0},
      {0, 0x27, 0, 1},  // the same pattern again
      {0, 0x1C, 0, 1},  // two ahead
      {2, 0x27, 0, 1},  // two behind
      {5, 0x2D, 0, 1},  // four away
      {0, 0x3F, 0, 1},  // not a pattern
  };
  for (const Case& test : cases) {
    for (int axis = 0; axis < 3; ++axis) {
      SCOPED_TRACE(testing::Message() << "from " << test.from << " pattern " << int{test.pattern} << " axis " << axis);
      SimMachine machine = phaseMachine();
      for (int phase = 1; phase <= test.from; ++phase) strobePattern(machine, axis, kPatterns[phase]);
      const SimMachineState before = machine.state();
      ASSERT_EQ(before.position[axis], 2000 + test.from);
      strobePattern(machine, axis, test.pattern);
      const SimMachineState after = machine.state();
      for (int other = 0; other < kSimMachineAxes; ++other) {
        EXPECT_EQ(after.position[other] - before.position[other], other == axis ? test.moved : 0) << other;
        EXPECT_EQ(after.steps[other] - before.steps[other], other == axis ? 1u : 0u) << other;
        EXPECT_EQ(after.lost_steps[other], other == axis ? test.lost : 0u) << other;
      }
    }
  }
}

// After a lost step the axis follows the latched pattern; patterns without
// a strobe, a strobe held on, the 4th axis's code and the step/direction
// lines move nothing.
TEST(SimMachineTest, PhasePatternsCountOnlyOnTheStrobesRisingEdge) {
  SimMachine machine = phaseMachine();
  strobePattern(machine, 1, kPatterns[2]);  // lost
  strobePattern(machine, 1, kPatterns[3]);
  EXPECT_EQ(machine.state().position[1], 2001);
  machine.outputWritten(kData, static_cast<uint8_t>(kPatterns[4] + 0x40));
  machine.outputWritten(kData, 0x03);  // X plus with a step edge, as step/direction
  machine.outputWritten(kControl, 0x05);
  machine.outputWritten(kControl, 0x05);  // held on: no second latch
  machine.outputWritten(kControl, 0x04);
  strobePattern(machine, 3, kPatterns[1]);
  const SimMachineState state = machine.state();
  EXPECT_EQ(state.steps[0], 1u);  // 0x03 as X's pattern: four phases away
  EXPECT_EQ(state.lost_steps[0], 1u);
  EXPECT_EQ(state.position[1], 2001);
  EXPECT_EQ(state.steps[1], 2u);
  EXPECT_EQ(state.steps[3], 0u);
}

class SimMachineDriverTest : public DriverFixture {
 protected:
  SimMachineDriverTest() { putKernelFile(); }
  ~SimMachineDriverTest() override { BV_closeDriver(); }
  void setMachineValue(const char* name, uint32_t value) {
    ASSERT_EQ(system_.registry().SetValue(platform::RegHive::LocalMachine, std::string(kDriverKey) + "\\SimMachine",
                                          name, platform::RegValueData::Dword(value)),
              platform::RegResult::Ok);
  }
  static SimMachineState machineState() {
    SimMachineState state{};
    EXPECT_EQ(BV_getDriverConfig(SIM_KERNEL_SVC, kSimMachineState, &state), 0u);
    return state;
  }
};

TEST_F(SimMachineDriverTest, TheRegistrySetsUpTheMachineAsTheDriverOpens) {
  setMachineValue("YStart", static_cast<uint32_t>(-250));
  setMachineValue("YReferencePin", 0x03790107);  // bit 7, pressed reads 1
  setMachineValue("XStepPin", 0x037A0000);       // the control register's bit 0, steps on a falling edge
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  SimMachineConfig config{};
  ASSERT_EQ(BV_getDriverConfig(SIM_KERNEL_SVC, kSimMachineConfig, &config), 0u);
  EXPECT_EQ(config.axes[1].reference_switch.port, 0x379);
  EXPECT_EQ(config.axes[1].reference_switch.bit, 7);
  EXPECT_EQ(config.axes[1].reference_switch.level, 1);
  EXPECT_EQ(config.axes[2].start, 2000);  // what the registry leaves out stays the default
  EXPECT_EQ(machineState().position[1], -250);
  EXPECT_EQ(BV_inpb(kStatus) & 0x80, 0x80u);  // Y stands on its reference switch
  EXPECT_EQ(BV_outpb(0x37A, 0x01), 0u);
  EXPECT_EQ(BV_outpb(0x37A, 0x00), 0u);
  EXPECT_EQ(machineState().steps[0], 1u);
  // Reopened with the registry unchanged, the machine stands where it stood.
  EXPECT_EQ(BV_closeDriver(), 0u);
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  EXPECT_EQ(machineState().steps[0], 1u);
}

TEST_F(SimMachineDriverTest, ThePhasePatternModeComesFromTheRegistry) {
  setMachineValue("PhasePattern", 2);
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  SimMachineConfig config{};
  ASSERT_EQ(BV_getDriverConfig(SIM_KERNEL_SVC, kSimMachineConfig, &config), 0u);
  EXPECT_EQ(config.phase_pattern, 1u);
  EXPECT_EQ(BV_outpb(kData, kPatterns[1]), 0u);
  EXPECT_EQ(BV_outpb(kControl, 0x01), 0u);
  EXPECT_EQ(BV_outpb(kControl, 0x00), 0u);
  EXPECT_EQ(machineState().position[0], 2001);
}

// A test in the process reaches the machine through the library's test
// controls: it sets the machine up, places the axes and reads them back.
TEST_F(SimMachineDriverTest, TestControlsConfigurePlaceAndReadTheMachine) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  SimMachineConfig config = SimMachine::defaultConfig();
  config.axes[0].start = 40;
  ASSERT_EQ(BV_setDriverConfig(SIM_KERNEL_SVC, kSimMachineConfig, &config), 0u);
  EXPECT_EQ(BV_outpb(kData, 0x03), 0u);  // X, plus: a rising step edge
  EXPECT_EQ(BV_outpb(kData, 0x01), 0u);
  EXPECT_EQ(BV_outpb(kData, 0x03), 0u);
  SimMachineState state = machineState();
  EXPECT_EQ(state.position[0], 42);
  EXPECT_EQ(state.steps[0], 2u);
  state.position[0] = -5;
  ASSERT_EQ(BV_setDriverConfig(SIM_KERNEL_SVC, kSimMachineState, &state), 0u);
  EXPECT_EQ(machineState().switches, 1u);
  EXPECT_EQ(machineState().steps[0], 0u);
  EXPECT_EQ(BV_inpb(kStatus) & 0x08, 0u);  // X's reference switch pulls pin 15 low
  EXPECT_EQ(BV_getDriverConfig(SIM_KERNEL_SVC, kSimMachineState, nullptr), 0x10063000u);
}

// A homing run at the driver's level: a kernel-mode routine on a 100 us
// timer steps X towards minus until its reference switch reads pressed,
// as the controller's step routine and cycle do together.
struct HomingRoutine {
  uint32_t timer = 0;
  uint32_t ticks = 0;
  bool homed = false;
};

uint32_t homingTick(void* argument, void*) {
  auto& homing = *static_cast<HomingRoutine*>(argument);
  BV_stopTimer(homing.timer);
  ++homing.ticks;
  if ((BV_inpb(kStatus) & 0x08) == 0) {  // pin 15 pulled low: on the switch
    homing.homed = true;
    return 0;
  }
  BV_outpb(kData, 0x00);  // X minus, step line low
  BV_outpb(kData, 0x02);  // and up: one step
  BV_startTimer(homing.timer, 0, 1000);
  return 0;
}

class NoResolution final : public platform::TimerResolution {
 public:
  void Begin(uint32_t) override {}
  void End(uint32_t) override {}
};

class SimMachineTimerTest : public SimMachineDriverTest {
 protected:
  SimMachineTimerTest() {
    platform::SetTimerResolution(&resolution_);
    EXPECT_TRUE(timers().useVirtualTime(true));
  }
  ~SimMachineTimerTest() override {
    BV_closeDriver();
    timers().useVirtualTime(false);
    platform::SetTimerResolution(nullptr);
  }
  static SimTimers& timers() { return SimKernel::instance().timers(); }

  NoResolution resolution_;
};

TEST_F(SimMachineTimerTest, AKernelRoutineHomesAnAxisOnItsSwitchInVirtualTime) {
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  HomingRoutine homing;
  uint32_t callback = 0;
  ASSERT_EQ(BV_createCallBack(&callback, reinterpret_cast<void*>(&homingTick), &homing, 0x100004, 0), 0u);
  ASSERT_EQ(BV_createTimer(&homing.timer, 1000, callback, 0x100), 0u);
  timers().engine().advance(10'000'000);  // 1 s: 2000 steps take 0.2 s
  EXPECT_TRUE(homing.homed);
  EXPECT_EQ(homing.ticks, 2001u);
  const SimMachineState state = machineState();
  EXPECT_EQ(state.position[0], 0);
  EXPECT_EQ(state.steps[0], 2000u);
  EXPECT_EQ(state.switches, 1u);
  EXPECT_EQ(BV_removeTimer(homing.timer), 0u);
}

}  // namespace
}  // namespace vemrel::test
