// No motion starts with the protective hood open, and every wait has a way
// out, against the simulated controller: a hood that opened while the
// machine stood idle refuses the position move, the surface-block probe, the
// digitizing run and the joystick's speeds; a homing that never ends, a tool
// change whose stop is never answered and a joystick stop without a
// move-done event all end through the stop; the joystick's stop while the
// link is offline reaches its idle loop step too.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/serial_link.h"
#include "modes/digitize/digitize.h"
#include "modes/homing/homing.h"
#include "modes/joystick/joystick_modes.h"
#include "modes/joystick/joystick_windows.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/points/points.h"
#include "modes/position/position_move.h"
#include "modes/tests/joystick_fixture.h"
#include "modes/tests/manual_fixture.h"
#include "modes/tool_change/tool_change.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

constexpr const char* kHoodOpenText = "Schutzhaube nicht geschlossen";

void ExpectGuardGolden(const ModeTest& test, const std::string& file) {
  EXPECT_GOLDEN(torvik_test::TestData("golden/" + file), test.Transcript());
}

// Whether the controller took a line that begins with one of the prefixes.
bool TookLineStarting(const ControllerSim& sim, std::initializer_list<const char*> prefixes) {
  for (const char* prefix : prefixes) {
    if (sim.CountLines(prefix) != 0) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The hood open before the command

// The hood opens while the control stands idle: its opening stops nothing
// then, and what starts a motion afterwards has to look at the hood itself.
class HoodOpenTest : public ManualTest {
 public:
  void OpenHoodWhileIdle() {
    sim_->OpenHood();
    RunModes(50);
    ASSERT_EQ(gHoodOpen, 1);
  }
  bool HoodRefused() const {
    return !boxes_.Shown().empty() && boxes_.Shown().back().text == kHoodOpenText;
  }
};

// Whoever asks for it (F9, F4, the start position after homing, the end of
// a job, the preview): the move is refused at its start, before anything
// goes out.
TEST_F(HoodOpenTest, APositionMoveStartsNoMove) {
  ConnectTo(true);
  SetParam(param::PX, 50000);
  SetParam(param::UX, 30000);
  sim_->moveUnitsPerTick = 10;
  OpenHoodWhileIdle();
  std::string transcript;
  for (const int32_t request : {prParkPosition, prZeroPointXY}) {
    SCOPED_TRACE(request);
    StartTranscript();
    gPositionMoveRequest = request;
    StateStackOp(soPush, psPositionMove);
    ASSERT_TRUE(RunUntilGone(psPositionMove, 3000));
    ASSERT_TRUE(RunUntilGone(psCommand, 3000));
    transcript += Transcript();
    EXPECT_TRUE(HoodRefused());
  }
  EXPECT_FALSE(TookLineStarting(*sim_, {"$E", "@B"}));
  EXPECT_EQ(boxes_.Shown().size(), 2u);
  EXPECT_GOLDEN(torvik_test::TestData("golden/guard_hood_position_move.txt"), transcript);
}

// The surface-block probe lowers the tool like any other move.
TEST_F(HoodOpenTest, TheSurfaceBlockProbeDoesNotStart) {
  StartOnline();
  gProbeAvailable = 1;
  OpenHoodWhileIdle();
  Mark();
  MoveToPoint(mpProbeZeroPointZ);
  RunTicks(500);
  EXPECT_EQ(gManualSubStep, 6);
  EXPECT_TRUE(HoodRefused());
  EXPECT_EQ(Sent().find("$E86"), std::string::npos) << Sent();
}

// The digitizing run probes every point of its grid.
TEST_F(HoodOpenTest, TheDigitizingRunDoesNotStart) {
  ConnectTo(true);
  ASSERT_TRUE(ReadyToDigitizeA3x2Grid());
  sim_->OpenHood();
  for (int32_t elapsed = 0; elapsed < 50; elapsed += 5) DigitizeTick();
  sim_->ClearLog();
  StartDigitize();
  for (int32_t elapsed = 0; elapsed < 1000; elapsed += 5) DigitizeTick();
  EXPECT_EQ(gDigitizeSubStep, 10);
  EXPECT_TRUE(HoodRefused());
  EXPECT_FALSE(TookLineStarting(*sim_, {"$E"}));
}

// The joystick: a deflection with the hood open sends no speed (not even a
// slow one: a speed jog runs until the next line); once the hood is closed
// the same deflection jogs.
TEST_F(JoystickJogTest, WithTheHoodOpenTheStickSendsNoSpeed) {
  sim_->OpenHood();
  RunModes(50);
  ASSERT_EQ(gHoodOpen, 1);
  StartTranscript();
  WhilePanelOpen([&] {
    RunModes(100);
    gJoyX = 20;
    RunModes(200);
    EXPECT_EQ(sim_->JogSpeed(0), 0);
    EXPECT_EQ(sim_->CountLines("!X"), 0);
    gJoyX = 0;
    RunModes(100);
    sim_->CloseHood();
    RunModes(50);
    gJoyX = 20;
    RunModes(100);
    EXPECT_EQ(sim_->JogSpeed(0), 15000);
    gJoyX = 0;
    RunModes(100);
  });
  ExpectGuardGolden(*this, "guard_hood_joystick.txt");
}

// ---------------------------------------------------------------------------
// A way out of every wait

// A changer of ten slots at Z 8 mm; the change grabs tool 5 and is run until,
// lifted from the slot, it waits for the machine to stand. The lift never
// ends by itself: it runs until "@B" stops it. False when the change did not
// get there.
bool GrabToolFiveUntilLiftedFromItsSlot(ModeTest& test) {
  gToolChangerPresent = 1;
  for (int32_t slot = 1; slot <= 10; ++slot) {
    ModeTest::SetParam(param::WWX1 + slot - 1, 1000 * slot);
    ModeTest::SetParam(param::WWY1 + slot - 1, 500);
    ModeTest::SetParam(param::WWZ1 + slot - 1, 8000);
  }
  test.ScriptMoveUntilStop("V3,Z8000");
  gToolChangeRequest = tcGrabBase + 5;
  StateStackOp(soPush, psToolChange);
  for (int32_t elapsed = 0; elapsed < 3000 && gToolChangeStep != 34 && gToolChangeStep != 35; elapsed += 5) {
    test.ModeStep();
  }
  return gToolChangeStep == 34 || gToolChangeStep == 35;
}

// A homing the controller never ends: the homing line is refused as already
// running (error 30, only shown) and the status keeps reporting motion, also
// after the stop. The stop's wait for standstill ends after TOB, or at once
// when the operator stops again; the machine gets the stop once more and
// stays unreferenced, and the waiting activity is given up.
TEST_F(ModeTest, AHomingThatNeverEndsEndsThroughTheStop) {
  struct Case {
    const char* name;
    bool stopsAgain;
    const char* golden;
  };
  for (const Case c : {Case{"the stop's wait runs out", false, "guard_homing_never_ends.txt"},
                       Case{"the operator stops again", true, "guard_homing_stopped_again.txt"}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ConnectTo(false);
    sim_->errorReplies["$HZXY"] = 30;
    sim_->movingReplies = 1000000;
    StateStackOp(soPush, psManual);
    StateStackOp(soPush, psHoming);
    RunModes(600);
    ASSERT_EQ(gHomingSubStep, 9);
    StartTranscript();
    AbortHoming();
    RunModes(200);
    ASSERT_TRUE(OnStack(psHoming));
    if (c.stopsAgain) AbortHoming();
    ASSERT_TRUE(RunUntilGone(psHoming, 6000));
    EXPECT_GE(sim_->CountLines("@B"), 2);
    EXPECT_EQ(gMachineReferenced, 0);
    EXPECT_FALSE(OnStack(psManual));
    ExpectGuardGolden(*this, c.golden);
  }
}

// The tool change's stop waits for standstill: a reply to "@X" that never
// comes stops the machine once more and ends the change.
TEST_F(ModeTest, AToolChangeStopWithoutAnswerEnds) {
  ConnectTo(true);
  gActiveTool = gDisplayedTool = 0;
  ASSERT_TRUE(GrabToolFiveUntilLiftedFromItsSlot(*this)) << gToolChangeStep;
  sim_->silentLines.insert("@X");
  StartTranscript();
  AbortToolChange();
  ASSERT_TRUE(RunUntilGone(psToolChange, 3000));
  EXPECT_GE(sim_->CountLines("@B"), 2);
  EXPECT_EQ(boxes_.Shown().size(), 1u);
  ExpectGuardGolden(*this, "guard_tool_change_stop_unanswered.txt");
}

// A tool change whose machine keeps reporting motion after the stop (here
// during the grab of tool 5, lifted from its slot): the stop's wait ends
// after TOB (error 100), or at once when the operator stops again. The
// machine gets the stop once more and is no longer referenced, the tools
// are as before the grab, and the change ends.
TEST_F(ModeTest, AToolChangeWhoseMachineKeepsMovingEndsThroughTheStop) {
  struct Case {
    const char* name;
    bool stopsAgain;
    const char* golden;
  };
  for (const Case c : {Case{"the stop's wait runs out", false, "guard_tool_change_never_stands.txt"},
                       Case{"the operator stops again", true, "guard_tool_change_stopped_again.txt"}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ConnectTo(true);
    gActiveTool = 2;
    gDisplayedTool = 0;
    ASSERT_TRUE(GrabToolFiveUntilLiftedFromItsSlot(*this)) << gToolChangeStep;
    ASSERT_EQ(gDisplayedTool, 5);  // taken up
    sim_->movingReplies = 1000000;
    StartTranscript();
    AbortToolChange();
    RunModes(500);
    ASSERT_TRUE(OnStack(psToolChange));
    if (c.stopsAgain) AbortToolChange();
    ASSERT_TRUE(RunUntilGone(psToolChange, 6000));
    EXPECT_GE(sim_->CountLines("@B"), 2);
    EXPECT_EQ(gMachineReferenced, 0);
    EXPECT_EQ(gActiveTool, 2);
    EXPECT_EQ(gDisplayedTool, 0);
    EXPECT_EQ(boxes_.Shown().size(), c.stopsAgain ? 0u : 1u);
    ExpectGuardGolden(*this, c.golden);
  }
}

// A homing stopped while the machine still moved, whose move-done event then
// never comes though the machine stands: the status the keep-alive asks
// for ends the stop's wait, without a box.
TEST_F(ModeTest, AHomingStopWhoseEventNeverComesEndsAtTheStatus) {
  ConnectTo(false);
  sim_->errorReplies["$HZXY"] = 30;
  StateStackOp(soPush, psHoming);
  RunModes(600);
  ASSERT_EQ(gHomingSubStep, 9);
  sim_->movingReplies = 1;  // the status after the stop, then standing
  boxes_.Clear();            // error 30's
  AbortHoming();
  EXPECT_TRUE(RunUntilGone(psHoming, 1500));
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_FALSE(gOffline);
}

// A position move whose move-done event never comes, not even after the
// stop: the stop asked for again reads the positions back and ends the move.
TEST_F(ModeTest, APositionMoveStoppedAgainEndsWithoutItsMoveDoneEvent) {
  ConnectTo(true);
  SetParam(param::PX, 50000);
  sim_->moveUnitsPerTick = 1;
  sim_->silentLines.insert("@B");  // the controller takes no stop: no move-done event comes
  gPositionMoveRequest = prParkPosition;
  StateStackOp(soPush, psPositionMove);
  for (int32_t elapsed = 0; elapsed < 3000 && gPositionMoveSubStep != 18; elapsed += 5) ModeStep();
  ASSERT_EQ(gPositionMoveSubStep, 18);
  StartTranscript();
  AbortPositionMove();
  RunModes(500);
  ASSERT_TRUE(OnStack(psPositionMove));
  AbortPositionMove();
  ASSERT_TRUE(RunUntilGone(psPositionMove, 3000));
  EXPECT_EQ(sim_->CountLines("@B"), 2);
  ExpectGuardGolden(*this, "guard_position_stopped_again.txt");
}

// A position move whose machine never stands after the stop (it takes the
// stop and moves on): the wait for the move-done event ends once the
// controller still reports motion TOB after the stop, with error 100, or at
// once when the Stop is asked for again, without a box; an output switched
// on goes off either way.
TEST_F(ModeTest, APositionMoveWhoseMachineNeverStandsEndsAtTobOrTheSecondStop) {
  for (const bool stopsAgain : {false, true}) {
    SCOPED_TRACE(stopsAgain ? "stopped again" : "TOB");
    TearDown();
    SetUp();
    ConnectTo(true);
    SetParam(param::PX, 50000);
    SetParam(param::TOB, 1000);
    sim_->moveUnitsPerTick = 1;
    SendCommand(Link(), "@Q100,1\r");
    gPositionMoveRequest = prParkPosition;
    StateStackOp(soPush, psPositionMove);
    for (int32_t elapsed = 0; elapsed < 3000 && gPositionMoveSubStep != 18; elapsed += 5) ModeStep();
    ASSERT_EQ(gPositionMoveSubStep, 18);
    sim_->neverStands = true;
    AbortPositionMove();
    RunModes(stopsAgain ? 200 : 900);
    ASSERT_TRUE(OnStack(psPositionMove));
    if (stopsAgain) AbortPositionMove();
    EXPECT_TRUE(RunUntilGone(psPositionMove, stopsAgain ? 300 : 1500));
    EXPECT_FALSE(sim_->outputStates[100]);
    EXPECT_EQ(gMachineReferenced, 0);
    EXPECT_EQ(boxes_.Shown().size(), stopsAgain ? 0u : 1u);
    if (!stopsAgain) {
      EXPECT_EQ(boxes_.Shown()[0].text, "Verbindung abgebrochen");
    }
  }
}

using JoystickWaitTest = JoystickJogTest;

// Stop with the stick centred: nothing moves, so no move-done event comes.
// The stop's wait asks whether the machine stands and jogging goes on.
TEST_F(JoystickWaitTest, AStopWithoutAMoveDoneEventAsksForStandstill) {
  WhilePanelOpen([&] {
    RunModes(100);
    StartTranscript();
    StopJoystickMove();
    RunModes(300);
    EXPECT_LT(gJoystickMoveStep, 10);
    gJoyX = 20;
    RunModes(100);
    EXPECT_EQ(sim_->JogSpeed(0), 15000);
    gJoyX = 0;
    RunModes(100);
  });
  ExpectGuardGolden(*this, "guard_joystick_stop_standing.txt");
}

// The stop is never acknowledged: the watchdog stops the machine once more
// (every speed 0) and leaves the jog to the offline loop.
TEST_F(JoystickWaitTest, AStopWithoutAnswerEndsInTheOfflineLoop) {
  WhilePanelOpen([&] {
    RunModes(100);
    gJoyX = 20;
    RunModes(100);
    sim_->silentLines.insert("@B");
    StopJoystickMove();
    RunModes(1000);
    EXPECT_GE(gJoystickMoveStep, 30);
    EXPECT_EQ(sim_->JogSpeed(0), 0);
    gJoyX = 0;
  });
  EXPECT_GE(sim_->CountLines("@B"), 2);
  EXPECT_EQ(sim_->CountLines("!X0"), 1);
}

// The link went offline while the jog passed its idle loop step (sub-step
// 5) with a speed set: the panel's Stop still sets every speed to 0.
TEST_F(JoystickWaitTest, AStopWhileOfflineInTheIdleLoopStepZeroesTheSpeeds) {
  WhilePanelOpen([&] {
    RunModes(100);
    gJoyX = 20;
    for (int32_t elapsed = 0; elapsed < 1000 && (sim_->JogSpeed(0) == 0 || gJoystickMoveStep != 5); elapsed += 5) {
      ModeStep();
    }
    ASSERT_EQ(gJoystickMoveStep, 5);
    ASSERT_EQ(sim_->JogSpeed(0), 15000);
    GoOffline();
    sim_->ClearLog();
    StopJoystickMove();
    EXPECT_EQ(sim_->JogSpeed(0), 0);
    EXPECT_EQ(sim_->CountLines("!X0"), 1);
    gJoyX = 0;
  });
}

}  // namespace
