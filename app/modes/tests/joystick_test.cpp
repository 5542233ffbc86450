// The joystick component on scripted joysticks, the calibration with four
// scripted points, the jog speeds, and jogging against the simulated
// controller: speeds sent only on change, Z with button 1, the store modes,
// Stop, a limit switch and the offline simulation.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/commands/param_sync.h"
#include "core/params/param_files.h"
#include "modes/joystick/joystick_component.h"
#include "modes/joystick/joystick_modes.h"
#include "modes/joystick/joystick_windows.h"
#include "modes/joystick/main_joystick.h"
#include "modes/tests/mode_fixture.h"
#include "platform/joystick.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

constexpr uint32_t kCentre = 32768;

class JoystickTest : public ModeTest {
 public:
  void SetUp() override {
    ModeTest::SetUp();
    platform::SetJoystickService(&sticks_);
    sticks_.PlugIn(0);
    sticks_.Move(0, kCentre, kCentre);
  }
  void TearDown() override {
    platform::SetJoystickService(nullptr);
    ModeTest::TearDown();
  }
  static TRecordingJoystickWindows& Windows() { return RecordingJoystickWindows(); }
  // The main window's joystick as InitJoystick sets it up: game port One,
  // notify range JSNR.
  void ConfigureJoystick() {
    TJoystickSetup setup;
    setup.port = TGamePort::One;
    setup.notifyRange = Param(param::JSNR);
    setup.pollRate = 50;
    ConfigureMainJoystick(setup);
  }
  // The stick at a raw position, pushed (button 1) and released, each held
  // for a few polls and ticks.
  void PushAt(uint32_t x, uint32_t y) {
    for (uint32_t buttons : {1u, 0u}) {
      sticks_.Move(0, x, y, buttons);
      for (int32_t tick = 0; tick < 4; ++tick) {
        MainJoystick().Translate();
        ModeStep();
      }
    }
  }
  // The stick's deflection and buttons as the handlers keep them, then the
  // given time of ticks.
  void Stick(int32_t x, int32_t y, uint8_t button1 = 0, uint8_t button2 = 0, int32_t ms = 60) {
    gJoyX = x;
    gJoyY = y;
    gJoyButton1 = button1;
    gJoyButton2 = button2;
    RunModes(ms);
  }
  // Pushes psJoystickMove; `whileOpen` runs while the panel is open (the ticks
  // go on inside it); the panel closes ("Ende") when it returns.
  void Jog(const std::function<void()>& whileOpen) {
    Windows().whileOpen = whileOpen;
    StateStackOp(soPush, psJoystickMove);
    ASSERT_TRUE(RunUntilGone(psJoystickMove));
    Windows().whileOpen = nullptr;
  }
  std::vector<std::string> SpeedLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : sim_->Lines()) {
      if (line.size() > 1 && line[0] == '!' && line[1] != 'G') lines.push_back(line);
    }
    return lines;
  }

  platform::ScriptedJoysticks sticks_;
};

TEST_F(JoystickTest, TheComponentTurnsRawPositionsIntoDeflections) {
  TJoystick joystick;
  std::vector<std::pair<int32_t, int32_t>> moves;
  joystick.onJoyMove = [&](TJoystick&, int32_t& x, int32_t& y) { moves.emplace_back(x, y); };
  joystick.Activate();
  ASSERT_TRUE(joystick.Active());
  EXPECT_TRUE(joystick.TimerEnabled());
  EXPECT_EQ(joystick.TimerInterval(), 50);
  struct Case {
    uint32_t x, y;
    int32_t dx, dy;
  };
  // Defaults: centre 32768, 8192 raw units per unit; Y grows upwards.
  const Case cases[] = {{65535, kCentre, 3, 0}, {0, kCentre, -4, 0}, {kCentre, 0, 0, 4}, {kCentre, 65535, 0, -3}};
  for (const Case& c : cases) {
    sticks_.Move(0, c.x, c.y);
    joystick.Translate();
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back(), std::make_pair(c.dx, c.dy)) << c.x << "," << c.y;
  }
  // A step of 0 counts as 1 raw unit.
  joystick.SetValue(2, 0);
  sticks_.Move(0, kCentre + 7, kCentre);
  joystick.Translate();
  EXPECT_EQ(moves.back(), std::make_pair(7, 0));
  // Without RepeatPosition a stick held still is reported once.
  joystick.repeatPosition = false;
  moves.clear();
  for (int32_t poll = 0; poll < 3; ++poll) joystick.Translate();
  EXPECT_EQ(moves.size(), 0u);
  sticks_.Move(0, kCentre, kCentre);
  for (int32_t poll = 0; poll < 3; ++poll) joystick.Translate();
  EXPECT_EQ(moves.size(), 1u);
  // Inactive, nothing is read.
  const int32_t reads = sticks_.PositionReads();
  joystick.SetActive(false);
  joystick.Translate();
  EXPECT_EQ(sticks_.PositionReads(), reads);
}

TEST_F(JoystickTest, ButtonsReportChangesAndSettingsWaitForAnInactiveComponent) {
  TJoystick joystick;
  std::vector<std::string> events;
  joystick.onButton[0] = [&](TJoystick&, bool pushed) { events.push_back(pushed ? "1 down" : "1 up"); };
  joystick.onButton[3] = [&](TJoystick&, bool pushed) { events.push_back(pushed ? "4 down" : "4 up"); };
  joystick.Activate();
  for (uint32_t buttons : {1u, 1u, 9u, 0u}) {
    sticks_.Move(0, kCentre, kCentre, buttons);
    joystick.Translate();
  }
  EXPECT_EQ(events, (std::vector<std::string>{"1 down", "4 down", "1 up", "4 up"}));
  joystick.SetPollRate(20);
  joystick.SetNotifyRange(30);
  EXPECT_EQ(joystick.PollRate(), 50);
  EXPECT_EQ(joystick.NotifyRange(), 50);
  joystick.DeActivate();
  EXPECT_FALSE(joystick.TimerEnabled());
  joystick.SetPollRate(20);
  joystick.Activate();
  EXPECT_EQ(joystick.TimerInterval(), 20);
  int32_t count = 0;
  EXPECT_EQ(joystick.Buttons(0, count), 4);
  // A machine without a joystick: nothing activates.
  sticks_.Unplug(0);
  joystick.Activate();
  EXPECT_FALSE(joystick.Active());
  EXPECT_FALSE(joystick.TimerEnabled());
  EXPECT_EQ(joystick.Buttons(0, count), static_cast<int32_t>(platform::kJoyUnplugged));
  EXPECT_EQ(joystick.Devices(count), 0);
}

// Centre, upper left, lower right, centre: the steps are the corners'
// distances to the centre over JSNR (20). The second push at the centre is no
// corner and is asked for again.
TEST_F(JoystickTest, CalibrationWithFourPointsStoresTheSixValues) {
  SetParam(param::JSNR, 20);
  ConfigureJoystick();
  EXPECT_FALSE(MainJoystick().Active());
  Windows().whileOpen = [&] {
    PushAt(kCentre, kCentre);
    PushAt(kCentre, kCentre);
    PushAt(2768, 12768);
    PushAt(64768, 56768);
    PushAt(kCentre, kCentre);
    RunModes(20);
    EXPECT_EQ(gJoystickCalibrateStep, 90);
  };
  StartTranscript();
  StateStackOp(soPush, psJoystickCalibrate);
  ASSERT_TRUE(RunUntilGone(psJoystickCalibrate));
  EXPECT_EQ(Windows().Events(),
            (std::vector<std::string>{"create calibration", "show calibration", "calibration step 2",
                                      "calibration step 2", "calibration step 3", "calibration step 4",
                                      "calibration complete", "calibration closed"}));
  const int32_t expected[6] = {32768, 32768, 1600, 1200, 1500, 1000};
  const int32_t numbers[6] = {param::JCX, param::JCY, param::DPX, param::DPY, param::DNX, param::DNY};
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(Param(numbers[i]), expected[i]) << i;
    EXPECT_EQ(MainJoystick().GetValue(i), expected[i]) << i;
  }
  EXPECT_EQ(gParamsToSync, 1);
  EXPECT_FALSE(MainJoystick().Active());
  EXPECT_TRUE(TraceHas("1500 (0)"));
  // The calibrated stick at the upper left corner reads about -20, +20.
  MainJoystick().SetActive(true);
  sticks_.Move(0, 2768, 12768);
  MainJoystick().Translate();
  EXPECT_EQ(gJoyX, -20);
  EXPECT_EQ(gJoyY, 20);
}

TEST_F(JoystickTest, CancellingLeavesTheParametersUnchanged) {
  ConfigureJoystick();
  SetParam(param::JCX, 111);
  Windows().whileOpen = [&] { PushAt(kCentre, kCentre); };
  StateStackOp(soPush, psJoystickCalibrate);
  ASSERT_TRUE(RunUntilGone(psJoystickCalibrate));
  EXPECT_EQ(Param(param::JCX), 111);
  EXPECT_EQ(gParamsToSync, 0);
}

// JSMIN 5, JSNR 20, full speed 15000; with no room between dead zone and full
// scale the speed is 0 inside the dead zone and full outside.
TEST_F(JoystickTest, JogSpeedsFromTheDeflection) {
  struct Case {
    int32_t deadZone, fullScale, deflection, speed;
  };
  const Case cases[] = {
      {5, 20, 20, 15000}, {5, 20, 6, 1000}, {5, 20, -6, -1000}, {5, 20, 5, 0},   {5, 20, -5, 0},
      {5, 20, 0, 0},      {20, 20, 20, 0},  {20, 20, 21, 15000}, {20, 20, -21, -15000}, {50, 10, 60, 15000},
  };
  for (const Case& c : cases) {
    SetParam(param::JSMIN, c.deadZone);
    SetParam(param::JSNR, c.fullScale);
    EXPECT_EQ(JoystickSpeed(c.deflection, 15000), c.speed) << c.deadZone << "/" << c.fullScale << " " << c.deflection;
  }
}

class JoggingTest : public JoystickTest {
 public:
  void SetUp() override {
    JoystickTest::SetUp();
    ConnectTo(true);
    SetParam(param::JSMIN, 5);
    SetParam(param::JSNR, 20);
    SetParam(param::GM1X, 15000);
    SetParam(param::GM1Y, 12000);
    SetParam(param::GM1Z, 6000);
    gMachineReferenced = 1;
    for (int32_t axis = 0; axis < 3; ++axis) sim_->positions[axis] = 1000 * (axis + 1);
  }
  void ExpectGolden(const char* file) { EXPECT_GOLDEN(torvik_test::TestData(std::string("golden/") + file), Transcript()); }
};

// Each pass sends an axis's speed only when its deflection changed, and
// reads the position back; button 1 with the stick centred jogs Z with the Y
// deflection; short pushes of button 2 step the store mode, button 2 held
// with button 1 stores.
TEST_F(JoggingTest, SpeedsGoOutOnlyOnChangeAndButtonsStoreThePosition) {
  StartTranscript();
  Jog([&] {
    RunModes(100);
    Stick(20, 0);
    Stick(20, 0);
    Stick(6, 0);
    Stick(-6, 0);
    Stick(0, 20);
    Stick(0, 0);
    Stick(0, 0, 1);
    Stick(0, 10, 1);
    Stick(0, 0, 1);
    Stick(0, 0, 0);
    Stick(0, 0, 0, 1);  // two short pushes: mode 5, then 4
    Stick(0, 0, 0, 0);
    Stick(0, 0, 0, 1);
    Stick(0, 0, 0, 0);
    Stick(0, 0, 0, 1);  // held, then button 1: Z is stored as the zero point
    Stick(0, 0, 1, 1);
    Stick(0, 0, 0, 0);
  });
  ExpectGolden("joystick_jog.txt");
  EXPECT_EQ(SpeedLines(), (std::vector<std::string>{"!X15000", "!X1000", "!X-1000", "!X0", "!Y12000", "!Y0",
                                                    "!Z2000", "!Z0"}));
  EXPECT_EQ(Param(param::UZ), 3000);
  EXPECT_EQ(gPositionChanged, 1);
  EXPECT_EQ(Windows().Events(),
            (std::vector<std::string>{"create panel", "panel mode Position anfahren", "show panel", "panel moving 1",
                                      "panel moving 0", "panel moving 1", "panel moving 0",
                                      "panel mode Parkposition sichern",
                                      "panel mode Nullpunkt Z sichern", "panel mode Position gesichert",
                                      "panel mode Position anfahren", "panel closed", "free panel"}));
  EXPECT_EQ(Windows().Position(2), " 3.000| 0.000");
  EXPECT_EQ(sim_->Lines().back(), "@M1");
  EXPECT_FALSE(MainJoystick().Active());
}

// Stop: "@B", the positions once the machine stands, and jogging goes on.
TEST_F(JoggingTest, StopWaitsForStandstillAndJoggingGoesOn) {
  Jog([&] {
    RunModes(100);
    Stick(20, 0);
    StopJoystickMove();
    RunModes(30);
    ASSERT_EQ(sim_->CountLines("@B"), 1);
    sim_->SendEvent(1);
    Stick(0, 0, 0, 0, 600);
    Stick(-20, 0);
  });
  EXPECT_EQ(SpeedLines(), (std::vector<std::string>{"!X15000", "!X0", "!X-15000"}));
  EXPECT_TRUE(boxes_.Shown().empty());
}

// A limit switch stops the jog and ends the state; the machine counts as not
// referenced. Other controller errors are only reported.
TEST_F(JoggingTest, ALimitSwitchEndsTheJog) {
  sim_->errorReplies["!X1000"] = 41;
  sim_->errorReplies["!X15000"] = 33;
  const int32_t depth = gStateDepth;
  Jog([&] {
    RunModes(100);
    Stick(6, 0);
    EXPECT_EQ(gProgramState, psJoystickMove);
    Stick(20, 0);
    EXPECT_NE(gProgramState, psJoystickMove);
  });
  ASSERT_EQ(boxes_.Shown().size(), 2u);
  EXPECT_EQ(sim_->CountLines("@S"), 1);
  EXPECT_EQ(gMachineReferenced, 0);
  EXPECT_EQ(gStateDepth, depth);
  EXPECT_EQ(Windows().Events()[Windows().Events().size() - 3], "close panel");
}

// Offline the panel adds nine times the deflection to the shown position on
// each pass, and stores as online.
TEST_F(JoggingTest, OfflineThePanelSimulatesTheMotion) {
  gOffline = 1;
  for (int32_t& position : gMachinePos) position = 0;
  Jog([&] {
    Stick(10, 0, 0, 0, 20);
    Stick(0, 0, 1, 0, 30);
    Stick(0, -10, 1, 0, 10);
    Stick(0, 0, 0, 1, 30);  // a short push: mode 5, the park position
    Stick(0, 0, 0, 0, 30);
    Stick(0, 0, 1, 1, 30);
  });
  EXPECT_GT(gMachinePos[0], 0);
  EXPECT_EQ(gMachinePos[0] % 90, 0);
  EXPECT_EQ(gMachinePos[1], 0);
  EXPECT_LT(gMachinePos[2], 0);
  EXPECT_EQ(gMachinePos[2] % 90, 0);
  EXPECT_EQ(Param(param::PX), gMachinePos[0]);
  EXPECT_EQ(Param(param::PZ), gMachinePos[2]);
  EXPECT_EQ(sim_->CountLines("!"), 0);
}

}  // namespace
