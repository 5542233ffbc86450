// The keep-alive finds the controller silent while a mode waits for the end
// of a move or probe (a wait without a reply time-out): the controller
// receives a stop before the link counts as offline. The reply time-out TOP
// is longer than the keep-alive's 1500 ms, so the keep-alive sees the fault
// first.
#include <gtest/gtest.h>

#include <string>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/commands/command_sequencer.h"
#include "core/link/controller_caps.h"
#include "core/link/link_loss.h"
#include "core/params/macro_file.h"
#include "modes/joystick/joystick_modes.h"
#include "modes/joystick/joystick_windows.h"
#include "modes/joystick/main_joystick.h"
#include "modes/position/position_move.h"
#include "modes/tests/mode_fixture.h"
#include "modes/tool_change/tool_change.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

constexpr int32_t kKeepAliveLimit_ms = 1500;

class LinkLossStopTest : public ModeTest {
 public:
  void SetUp() override {
    ModeTest::SetUp();
    constexpr int32_t kMacroOption = 492;
    sim_->config[kMacroOption] = 1;
    ClearMacroLists();
    ConnectTo(true);
    SetParam(param::MBC, 0);
    SetParam(param::TOP, 5000);
  }
  // Ticks until the link is offline; the milliseconds it took, -1 when it stayed online.
  int32_t RunUntilOffline(int32_t limit_ms = 5000) {
    for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
      if (gOffline) return elapsed;
      ModeStep();
    }
    return -1;
  }
  // The park move (X 50 mm, then Z down) gets under way and the controller
  // stalls for 2.5 s: the move ends meanwhile, its move-done event lost.
  // Returns with the link offline.
  void ParkMoveEndsInAStall() {
    SetParam(param::PX, 50000);
    SetParam(param::PZ, 10000);
    sim_->moveUnitsPerTick = 1000;  // the move ends within the stall
    sim_->silentAfterLine = "$E1,x50000";
    sim_->silentForTicks = 500;  // ticks of 5 ms
    gPositionMoveRequest = prParkPosition;
    StartTranscript();
    StateStackOp(soPush, psPositionMove);
    ASSERT_GE(RunUntilOffline(), 0);
  }
  // Pushes `state`; the fault: once the controller answered `line`, nothing
  // comes back. The stop must reach it and the machine stand when the link
  // goes offline.
  void ExpectStoppedOnLinkLoss(int32_t state, const std::string& line, const char* golden) {
    sim_->moveUnitsPerTick = 10;
    sim_->silentAfterLine = line;
    StartTranscript();
    StateStackOp(soPush, state);
    for (int32_t elapsed = 0; elapsed < 5000 && !sim_->silent; elapsed += 5) ModeStep();
    ASSERT_TRUE(sim_->silent) << line << " never went out";
    const int32_t offline_ms = RunUntilOffline();
    ASSERT_GE(offline_ms, 0);
    EXPECT_LE(offline_ms, kKeepAliveLimit_ms + 20);
    EXPECT_FALSE(sim_->Moving());
    EXPECT_NE(LinesAfter(*sim_, line).find("@B|"), std::string::npos) << LinesAfter(*sim_, line);
    EXPECT_GOLDEN(torvik_test::TestData(std::string("golden/") + golden), Transcript());
  }
};

// The tool-length probe lowers toward the sensor; its acknowledgement was the
// last word of the controller.
TEST_F(LinkLossStopTest, TheToolLengthProbeIsStopped) {
  gToolSensorAvailable = 1;
  SetParam(param::WLENX, 20000);
  SetParam(param::WLENY, 1000);
  SetParam(param::WLENZ, 30000);
  gActiveTool = gDisplayedTool = 3;
  gToolChangeRequest = tcMeasureBase + 3;
  ExpectStoppedOnLinkLoss(psToolChange, "$E86,z999999", "link_loss_tool_probe.txt");
}

// The park move (F9) runs toward its target.
TEST_F(LinkLossStopTest, TheParkMoveIsStopped) {
  SetParam(param::PX, 50000);
  gPositionMoveRequest = prParkPosition;
  ExpectStoppedOnLinkLoss(psPositionMove, "$E1,x50000", "link_loss_park_move.txt");
}

// The session-start macro probes the zero point (opcode 45): the macro is
// cancelled with its stop, not dropped as inactive.
TEST_F(LinkLossStopTest, TheSessionMacroProbeIsStoppedAndTheMacroCancelled) {
  constexpr int32_t kProbeZ = 45;
  gProbeAvailable = 1;
  AppendMacroNode(kSessionStartMacro, kProbeZ, 0, 0, 0);
  gMacroNumber = kSessionStartMacro;
  ExpectStoppedOnLinkLoss(psMacro, "$E86,z999999", "link_loss_session_macro_probe.txt");
  EXPECT_FALSE(OnStack(psMacro));
  EXPECT_NE(Transcript().find("Macro canceled"), std::string::npos);
}

// The controller carries out the homing line, of the three axes or of the
// 4th, but its acknowledgement never comes: the reply time-out (TOP, 500 ms,
// before the keep-alive's silence) takes the link offline, and the stop
// reaches the controller first, without the operator.
TEST_F(LinkLossStopTest, AHomingWhoseAcknowledgementNeverComesIsStopped) {
  for (const char* line : {"$HZXY", "$HU"}) {
    SCOPED_TRACE(line);
    TearDown();
    SetUp();
    SetParam(param::TOP, 500);
    if (std::string(line) == "$HU") {
      gHas4thAxis = gHas4thAxisReference = 1;
      SetParam(param::X4RF, 0);
    }
    sim_->unansweredLines.insert(line);
    StateStackOp(soPush, psHoming);
    int32_t sent_ms = -1;
    for (int32_t elapsed = 0; elapsed < 5000 && !gOffline; elapsed += 5) {
      ModeStep();
      if (sent_ms < 0 && sim_->CountLines(line) > 0) sent_ms = elapsed;
    }
    ASSERT_GE(sent_ms, 0) << "the homing line never went out";
    ASSERT_TRUE(gOffline);
    EXPECT_NE(LinesAfter(*sim_, line).find("@B|"), std::string::npos) << LinesAfter(*sim_, line);
  }
}

// Every state answers whether a motion may run; nothing runs in the idle state.
TEST_F(LinkLossStopTest, NothingMovesWhenIdle) {
  EXPECT_FALSE(MotionMayRun());
  sim_->ClearLog();
  StopOnLinkLoss();
  EXPECT_TRUE(sim_->Lines().empty());
}

// The joystick's speed jog: the keep-alive's stop sets every speed to 0.
TEST_F(LinkLossStopTest, TheJoystickSpeedJogIsStopped) {
  SetParam(param::JSMIN, 5);
  SetParam(param::JSNR, 20);
  SetParam(param::GM1X, 15000);
  sim_->silentAfterLine = "!X15000";
  RecordingJoystickWindows().whileOpen = [&] {
    RunModes(100);
    gJoyX = 20;
    for (int32_t elapsed = 0; elapsed < 3000 && !gOffline; elapsed += 5) ModeStep();
    EXPECT_TRUE(gOffline);
    EXPECT_EQ(sim_->JogSpeed(0), 0);
    gJoyX = 0;
  };
  StateStackOp(soPush, psJoystickMove);
  ASSERT_TRUE(RunUntilGone(psJoystickMove));
  RecordingJoystickWindows().whileOpen = nullptr;
  EXPECT_NE(LinesAfter(*sim_, "!X15000").find("@B|!X0|!Y0|!Z0|"), std::string::npos) << LinesAfter(*sim_, "!X15000");
}

// The controller stalls for 2.5 s as the park move gets under way; the move
// ends meanwhile, its move-done event lost with the rest of what it said.
// The keep-alive takes the link offline (the stop goes out), the controller
// answers the offline poll and the link comes back. The move the loss left
// behind must not wait for an event that cannot come (only its window's
// Stop, pressed twice, would end it, the machine then unreferenced): the
// connect stopped the machine and found it standing, and the program comes
// to rest without the operator, its next move (Z down) not started. A
// connect that finds no controller changes nothing: no stop goes into the
// lost link, and the next connect ends it.
TEST_F(LinkLossStopTest, AMoveWhoseEndTheLostLinkSwallowedEndsAfterTheReconnect) {
  ASSERT_NO_FATAL_FAILURE(ParkMoveEndsInAStall());
  // The first connect meets a controller that fell silent again.
  for (int32_t elapsed = 0; elapsed < 10000 && !OnStack(psCommand); elapsed += 5) ModeStep();
  ASSERT_TRUE(OnStack(psCommand));
  sim_->silent = true;
  for (int32_t elapsed = 0; elapsed < 10000 && OnStack(psCommand); elapsed += 5) ModeStep();
  ASSERT_TRUE(gOffline);
  RunModes(100);
  EXPECT_TRUE(OnStack(psPositionMove));
  EXPECT_EQ(Transcript().find("not sent"), std::string::npos) << "a move was tried through the lost link";
  sim_->silent = false;
  for (int32_t elapsed = 0; elapsed < 10000 && (gOffline || OnStack(psCommand)); elapsed += 5) ModeStep();
  ASSERT_FALSE(gOffline);
  EXPECT_TRUE(RunUntilGone(psPositionMove, 5000)) << "still waiting for the move's end";
  EXPECT_EQ(LinesAfter(*sim_, "$E1,x50000").find("$E3"), std::string::npos) << LinesAfter(*sim_, "$E1,x50000");
}

// The session-start macro runs at the first connect that reaches a
// controller with the macro defined (the program started without one, the
// macro was written meanwhile): that connect may find an activity left
// from before, here the park move whose end the lost link swallowed. The
// activity stops as at any reconnect, not passed over for the macro the
// connect starts, and the macro runs its commands.
TEST_F(LinkLossStopTest, TheSessionStartMacroLeavesTheActivityThatOutlivedTheLinkToItsStop) {
  constexpr int32_t kMoveX = 1;
  ASSERT_NO_FATAL_FAILURE(ParkMoveEndsInAStall());
  ASSERT_EQ(gStartMacroDone, 0);
  AppendMacroNode(kSessionStartMacro, kMoveX, 20000, 0, 0);
  for (int32_t elapsed = 0; elapsed < 10000 && (gOffline || OnStack(psCommand)); elapsed += 5) ModeStep();
  ASSERT_FALSE(gOffline);
  EXPECT_TRUE(RunUntilGone(psPositionMove, 5000)) << "still waiting for the move's end";
  EXPECT_EQ(sim_->CountLines("$E4,x20000"), 1) << LinesAfter(*sim_, "$E1,x50000");
  EXPECT_EQ(LinesAfter(*sim_, "$E1,x50000").find("$E3"), std::string::npos) << LinesAfter(*sim_, "$E1,x50000");
  EXPECT_EQ(Transcript().find("Macro canceled"), std::string::npos) << Transcript();
}

}  // namespace
