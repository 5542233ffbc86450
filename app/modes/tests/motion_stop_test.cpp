// The machine stops on every fault path, against the simulated controller:
// a reply path that breaks during a jog, a surface-block or digitizing probe,
// a position move, a tool probe or a speed jog (the controller receives a
// stop before the link goes offline, or with the stop that follows); the
// protective hood that opens during a step move, a point move, a speed jog,
// the motor test's pause or a homing macro; a jog let go during its first
// unit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/params/macro_file.h"
#include "modes/digitize/digitize.h"
#include "modes/digitize/digitize_window.h"
#include "modes/homing/homing.h"
#include "modes/joystick/joystick_modes.h"
#include "modes/joystick/joystick_windows.h"
#include "modes/joystick/main_joystick.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/points/points.h"
#include "modes/position/position_move.h"
#include "modes/special/special.h"
#include "modes/tests/joystick_fixture.h"
#include "modes/tests/manual_fixture.h"
#include "modes/tests/special_fixture.h"
#include "modes/tool_change/tool_change.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

void ExpectGoldenTranscript(const ModeTest& test, const std::string& file) {
  EXPECT_GOLDEN(torvik_test::TestData("golden/" + file), test.Transcript());
}

class JogStopTest : public ManualTest {
 public:
  void SetUp() override {
    ManualTest::SetUp();
    SetParam(param::MBC, 0);
    StartOnline();
    sim_->moveUnitsPerTick = 100;
  }
  bool RunUntilOffline(int32_t limit_ms = 10000) {
    for (int32_t elapsed = 0; elapsed < limit_ms && !gOffline; elapsed += 5) Tick();
    return gOffline != 0;
  }
};

// The reply path breaks once the long move of a continuous jog is under way.
// With the reply time-out TOP the mode's time-out stops the machine before
// the link goes offline; with a time-out longer than the keep-alive's, the
// keep-alive stops it as the link goes offline, and the release stops it again.
TEST_F(JogStopTest, AJogWhoseRepliesStopIsStoppedOnTheMachine) {
  struct Case {
    int32_t top_ms;
    const char* golden;
    int32_t stops;
  };
  for (const Case c : {Case{500, "stop_jog_time_out.txt", 1}, Case{5000, "stop_jog_offline_release.txt", 2}}) {
    SCOPED_TRACE(c.golden);
    SetParam(param::TOP, c.top_ms);
    sim_->silentAfterLine = "$L84,x9999999";
    StartTranscript();
    JogSlow(0, true);
    ASSERT_TRUE(RunUntilOffline());
    StopManual();  // the key let go
    ASSERT_TRUE(RunUntilSubStep(74, 1000));
    EXPECT_FALSE(sim_->Moving());
    EXPECT_EQ(sim_->CountLines("@B"), c.stops);
    ExpectGoldenTranscript(*this, c.golden);
    TearDown();
    SetUp();
  }
}

// Let go during the first unit: the jog ends after that unit, and the long
// move never starts, however long the mode waits afterwards.
TEST_F(JogStopTest, ReleasedDuringTheFirstUnitNoLongMoveFollows) {
  sim_->moveUnitsPerTick = 0;
  sim_->silentLines.insert("$L84,x1");  // the first unit's move-done comes later
  JogSlow(0, true);
  ASSERT_TRUE(RunUntilSubStep(18, 200));
  StopManual();
  RunTicks(50);
  sim_->SendEvent(1);
  RunTicks(2000);
  EXPECT_EQ(gManualSubStep, 6);
  EXPECT_EQ(sim_->CountLines("$L84,x9999999"), 0) << Sent();
  EXPECT_EQ(Sent().substr(0, 12), "$L84,x1|@Px|");
}

// The hood stops a step move of 100 mm (and a point move) where it is; the
// spindle that ran during the move goes off as soon as the mode is at rest.
TEST_F(JogStopTest, TheHoodStopsStepAndPointMovesAndThenTheSpindle) {
  SwitchOutputs(1);
  ASSERT_TRUE(RunUntilSubStep(6, 1000));
  StartTranscript();
  SetJogStep(5);
  JogSlow(0, true);
  RunTicks(100);
  sim_->OpenHood();
  ASSERT_TRUE(RunUntilSubStep(6, 2000));
  RunTicks(200);
  EXPECT_LT(sim_->positions[0], 100000);
  EXPECT_EQ(gSpindleOn, 0);
  sim_->CloseHood();
  RunTicks(50);

  SetParam(param::PX, 80000);
  MoveToPoint(mpParkPositionXY);
  RunTicks(100);
  sim_->OpenHood();
  ASSERT_TRUE(RunUntilSubStep(6, 2000));
  EXPECT_LT(sim_->positions[0], 80000);
  EXPECT_EQ(sim_->CountLines("@B"), 2);
  ExpectGoldenTranscript(*this, "stop_hood_step_and_point.txt");
}

// Surface-block probing: the reply path breaks as the probe lowers; the probe
// move is stopped before the link goes offline.
TEST_F(JogStopTest, AProbeWhoseRepliesStopIsStopped) {
  gProbeAvailable = 1;
  sim_->moveUnitsPerTick = 10;
  sim_->silentAfterLine = "$E86,z999999";
  StartTranscript();
  MoveToPoint(mpProbeZeroPointZ);
  ASSERT_TRUE(RunUntilOffline());
  EXPECT_FALSE(sim_->Moving());
  EXPECT_EQ(LinesAfter(*sim_, "$E86,z999999"), "@PZ|@B|");
  ExpectGoldenTranscript(*this, "stop_probe_time_out.txt");
}

// The digitizing probe: the reply path breaks as the probe lowers onto the
// first point; the probe move is stopped before the link goes offline.
TEST_F(ModeTest, ADigitizingProbeWhoseRepliesStopIsStopped) {
  ConnectTo(true);
  ASSERT_TRUE(ReadyToDigitizeA3x2Grid());
  sim_->moveUnitsPerTick = 100;
  sim_->silentAfterLine = "$E86,Z999999";
  StartTranscript();
  StartDigitize();
  for (int32_t elapsed = 0; elapsed < 10000 && !gOffline; elapsed += 5) DigitizeTick();
  ASSERT_TRUE(gOffline);
  EXPECT_FALSE(sim_->Moving());
  EXPECT_EQ(LinesAfter(*sim_, "$E86,Z999999"), "@PZ|@B|");
  ExpectGoldenTranscript(*this, "stop_digitize_probe_time_out.txt");
}

class JoystickStopTest : public JoystickJogTest {
 public:
  // The stick deflected in X once the panel is open, then `then`.
  void JogX(const std::function<void()>& then) {
    WhilePanelOpen([&] {
      RunModes(100);
      gJoyX = 20;
      RunModes(100);
      then();
      gJoyX = 0;
    });
  }
};

// The reply path breaks during a speed jog: the speeds go to 0 and the
// machine stops before the link goes offline.
TEST_F(JoystickStopTest, ASpeedJogWhoseRepliesStopIsStopped) {
  sim_->silentAfterLine = "!X15000";
  StartTranscript();
  JogX([&] {
    for (int32_t elapsed = 0; elapsed < 3000 && !gOffline; elapsed += 5) ModeStep();
    ASSERT_TRUE(gOffline);
    EXPECT_EQ(sim_->JogSpeed(0), 0);
  });
  EXPECT_EQ(LinesAfter(*sim_, "!X15000").substr(0, 19), "@PX|@B|!X0|!Y0|!Z0|");
  ExpectGoldenTranscript(*this, "stop_joystick_time_out.txt");
}

// With a reply time-out longer than the keep-alive's, the link goes offline
// first; the panel's Stop then stops the jog the link left running.
TEST_F(JoystickStopTest, AStopWhileOfflineSetsTheSpeedsToZero) {
  SetParam(param::TOP, 5000);
  sim_->silentAfterLine = "!X15000";
  JogX([&] {
    for (int32_t elapsed = 0; elapsed < 3000 && !gOffline; elapsed += 5) ModeStep();
    ASSERT_TRUE(gOffline);
    StartTranscript();
    StopJoystickMove();
    RunModes(20);
    EXPECT_EQ(sim_->JogSpeed(0), 0);
  });
  ExpectGoldenTranscript(*this, "stop_joystick_offline_stop.txt");
}

// The hood: "@B" and every speed 0; the held stick starts no new move.
TEST_F(JoystickStopTest, TheHoodSetsEverySpeedToZero) {
  StartTranscript();
  JogX([&] {
    ASSERT_EQ(sim_->JogSpeed(0), 15000);
    sim_->OpenHood();
    RunModes(200);
    EXPECT_EQ(sim_->JogSpeed(0), 0);
    EXPECT_EQ(sim_->CountLines("!X15000"), 1);
  });
  EXPECT_EQ(sim_->CountLines("@B"), 1);
  ExpectGoldenTranscript(*this, "stop_joystick_hood.txt");
}

// The hood opens in the pause between two test moves: no further move, the
// axis gets its parameter values back.
TEST_F(SpecialTest, TheHoodEndsTheMotorTestInThePauseAndDuringAMove) {
  SetParam(param::GMX, 20000);
  sim_->moveUnitsPerTick = 1000;
  for (const bool duringMove : {false, true}) {
    SCOPED_TRACE(duringMove);
    Start(3);
    ASSERT_TRUE(RunUntilStep(61));
    RunModes(100);
    StartTranscript();
    StartMotorTestMove();
    ASSERT_TRUE(RunUntilStep(duringMove ? 66 : 68));  // in the move's wait, or the pause after it
    sim_->OpenHood();
    ASSERT_TRUE(RunUntilStep(61));
    RunModes(1000);
    EXPECT_EQ(sim_->CountLines("$E99"), 1);
    EXPECT_EQ(sim_->CountLines("@B"), duringMove ? 1 : 0);
    EXPECT_LT(sim_->positions[0], duringMove ? 30000 : 30001);
    ExpectGolden(duringMove ? "stop_hood_motor_test_move.txt" : "stop_hood_motor_test_pause.txt");
    EndMotorTest();
    ASSERT_TRUE(RunUntilGone(psSpecial));
    sim_->CloseHood();
    sim_->ClearLog();
    sim_->positions[0] = 0;
  }
}

// A hood opened while the homing-start macro runs aborts the homing: the
// macro ends and the machine is stopped.
TEST_F(ModeTest, TheHoodAbortsAHomingWhileItsMacroRuns) {
  constexpr int32_t kMacroOption = 492;  // the controller offers macros
  constexpr int32_t kWaitForInput = 31;  // macro opcode: wait until an input is high
  sim_->config[kMacroOption] = 1;
  ClearMacroLists();
  ConnectTo(false);
  AppendMacroNode(kBeforeHomingMacro, kWaitForInput, 7, 0, 0);
  StartTranscript();
  StateStackOp(soPush, psHoming);
  ASSERT_TRUE(RunUntilCurrent(psMacro, 2000));
  RunModes(100);
  sim_->OpenHood();
  ASSERT_TRUE(RunUntilGone(psHoming, 3000));
  EXPECT_FALSE(OnStack(psMacro));
  EXPECT_GE(sim_->CountLines("@B"), 1);
  EXPECT_EQ(sim_->CountLines("$H"), 0);
  EXPECT_EQ(gMachineReferenced, 0);
  ExpectGoldenTranscript(*this, "stop_hood_homing_macro.txt");
}

class PositionStopTest : public ModeTest {
 public:
  void SetUp() override {
    ModeTest::SetUp();
    ConnectTo(true);
    SetParam(param::MBC, 0);
    SetParam(param::PX, 50000);
    sim_->moveUnitsPerTick = 10;
  }
  void StartParkMove() {
    gPositionMoveRequest = prParkPosition;
    StateStackOp(soPush, psPositionMove);
  }
};

// The reply path breaks as the X/Y move goes out (its acknowledgement never
// comes): the move is stopped before the link goes offline.
TEST_F(PositionStopTest, AMoveWhoseReplyStaysAwayIsStopped) {
  sim_->silentAfterLine = "@M1";
  StartTranscript();
  StartParkMove();
  ASSERT_TRUE(RunUntilGone(psPositionMove, 3000));
  EXPECT_FALSE(sim_->Moving());
  EXPECT_EQ(LinesAfter(*sim_, "$E1,x50000").substr(0, 3), "@B|");
  ExpectGoldenTranscript(*this, "stop_position_time_out.txt");
}

// The link goes offline (the keep-alive's silence) while the move waits for
// its end, which has no time-out: a Stop sends "@B" and ends the move instead
// of waiting for a move-done event that no link brings.
TEST_F(PositionStopTest, AStopWhileOfflineEndsTheMove) {
  sim_->silentAfterLine = "$E1,x50000";
  StartParkMove();
  for (int32_t elapsed = 0; elapsed < 3000 && !gOffline; elapsed += 5) ModeStep();
  ASSERT_TRUE(gOffline);
  ASSERT_EQ(gPositionMoveSubStep, 18);
  StartTranscript();
  AbortPositionMove();
  ASSERT_TRUE(RunUntilGone(psPositionMove, 1000));
  EXPECT_FALSE(sim_->Moving());
  EXPECT_EQ(sim_->Lines().back(), "@B");
  ExpectGoldenTranscript(*this, "stop_position_offline_abort.txt");
}

// The tool-length probe whose move is never acknowledged: stopped before the
// link goes offline.
TEST_F(ModeTest, AToolProbeWhoseReplyStaysAwayIsStopped) {
  constexpr int32_t kMacroOption = 492;
  sim_->config[kMacroOption] = 1;
  ClearMacroLists();
  ConnectTo(true);
  gToolSensorAvailable = 1;
  SetParam(param::WLENX, 20000);
  SetParam(param::WLENY, 1000);
  SetParam(param::WLENZ, 30000);
  gActiveTool = gDisplayedTool = 3;
  sim_->silentLines.insert("$E86,z999999");
  StartTranscript();
  gToolChangeRequest = tcMeasureBase + 3;
  StateStackOp(soPush, psToolChange);
  ASSERT_TRUE(RunUntilGone(psToolChange, 5000));
  EXPECT_EQ(LinesAfter(*sim_, "$E86,z999999").substr(0, 3), "@B|");
  ExpectGoldenTranscript(*this, "stop_tool_probe_time_out.txt");
}

}  // namespace
