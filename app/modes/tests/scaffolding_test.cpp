// The scaffolding every machine mode shares: the watchdog, the line list, the
// progress-window companion, the keypad's modifiers, and the movement
// window's stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/ms_clock.h"
#include "core/base/param_numbers.h"
#include "core/base/state_stack.h"
#include "core/link/key_queue.h"
#include "core/params/key_files.h"
#include "modes/homing/homing.h"
#include "modes/move_window_stop.h"
#include "modes/position/position_move.h"
#include "modes/shared/line_list.h"
#include "modes/shared/mode_keys.h"
#include "modes/shared/mode_progress.h"
#include "modes/shared/mode_steps.h"
#include "modes/tests/mode_fixture.h"
#include "modes/tool_change/tool_change.h"

namespace {

using ScaffoldingTest = ModeTest;

TEST_F(ScaffoldingTest, TheWatchdogFiresOnlyAfterMoreThanItsLimitAndZeroRearmsIt) {
  int32_t subStep = 4;
  TModeSteps steps(subStep, 9);
  steps.Watchdog(500);  // arms it for sub-step 4
  AdvanceMsClock(500);
  EXPECT_FALSE(steps.Watchdog(500));
  EXPECT_EQ(subStep, 4);
  AdvanceMsClock(1);
  EXPECT_TRUE(steps.Watchdog(500));
  EXPECT_EQ(subStep, 9);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Verbindung abgebrochen");

  subStep = 5;
  steps.Watchdog(500);
  AdvanceMsClock(400);
  steps.Watchdog(0);  // re-armed: counts from here
  AdvanceMsClock(400);
  EXPECT_FALSE(steps.Watchdog(500));
  subStep = 6;  // a new sub-step is watched from its first call
  AdvanceMsClock(400);
  EXPECT_FALSE(steps.Watchdog(500));
  AdvanceMsClock(501);
  EXPECT_TRUE(steps.Watchdog(500));
  EXPECT_EQ(boxes_.Shown().size(), 2u);
}

TEST_F(ScaffoldingTest, TheLineListKeeps39CharactersAndEndsAtAnEmptySlot) {
  char slots[4][kModeLineSize] = {};
  int32_t index = 7;
  TLineList lines(slots, index);
  lines.Clear();
  EXPECT_EQ(index, 0);
  const std::string longest(39, 'A');
  EXPECT_TRUE(lines.Append(longest));
  EXPECT_FALSE(lines.Append(std::string(40, 'B')));
  EXPECT_TRUE(lines.Append("@M1\r"));
  EXPECT_TRUE(lines.Append("#W\r"));
  EXPECT_FALSE(lines.Append("@M0\r"));  // the last slot ends the list
  EXPECT_EQ(lines.Count(), 3);
  EXPECT_EQ(std::string(lines.Line(0)), longest);
  EXPECT_EQ(lines.Line(3)[0], '\0');
}

TEST_F(ScaffoldingTest, TheLineSenderSendsOneLinePerReply) {
  ConnectTo(true);
  int32_t subStep = 1;
  TModeSteps steps(subStep, 99);
  char slots[5][kModeLineSize] = {};
  int32_t index = 0;
  TLineList lines(slots, index);
  lines.Clear();
  lines.Append("@M0\r");
  lines.Append("#W\r");
  lines.Append("@M1\r");
  for (int32_t tick = 0; tick < 50 && subStep != 3; ++tick) {
    if (subStep == 1) lines.SendCurrent(steps, 2);
    Step();  // the reply comes back
    if (subStep == 2) lines.AdvanceOnReply(steps, 1, 3);
  }
  EXPECT_EQ(subStep, 3);
  EXPECT_EQ(sim_->Lines(), (std::vector<std::string>{"@M0", "#W", "@M1"}));
}

// The wait for standstill: "@X" 150 ms after the mark, again 150 ms after
// each reply that says the machine still moves; only a reply that says it
// stands ends the wait.
TEST_F(ScaffoldingTest, TheWaitForStandstillEndsOnlyOnAStandingReply) {
  ConnectTo(true);
  constexpr int32_t kPause = 1;
  constexpr int32_t kReply = 2;
  int32_t subStep = kPause;
  constexpr TStandstillWait kWaits[] = {{kPause, kReply}};
  TModeSteps steps(subStep, 99, {}, TMotionStopLines::Halt, kWaits);
  steps.MarkTime();
  sim_->movingReplies = 3;
  sim_->ClearLog();
  int32_t standingAt = -1;
  for (int32_t elapsed = 0; elapsed < 2000 && standingAt < 0; elapsed += 5) {
    Step();
    if (steps.AwaitStandstill(kPause, kReply) == TStandstill::Stands) standingAt = elapsed;
  }
  EXPECT_EQ(sim_->Lines(), (std::vector<std::string>{"@X", "@X", "@X", "@X"}));
  EXPECT_EQ(sim_->movingReplies, 0);
  // Four polls, each at least 150 ms after the mark or the reply before.
  EXPECT_GE(standingAt, 4 * 150);
  EXPECT_TRUE(boxes_.Shown().empty());
}

// The wait for a move's end judges the machine standing only when the
// controller shows no motion for TOB, neither in the positions it polls nor
// in its statuses (the keep-alive's, between the polls). A controller that
// reports motion while its positions stand (a feed held, a move too slow
// to change a count between two polls) is waited for, and so is one whose
// positions run on while its statuses say it stands; once it stops
// reporting motion, or one that never showed any, the wait is given up
// TOB later and no sooner: error 100 and the time-out sub-step.
TEST_F(ScaffoldingTest, TheWaitForAMovesEndGivesUpOnlyWhenNeitherPositionsNorStatusesShowMotion) {
  constexpr int32_t kTob_ms = 3000;
  constexpr int32_t kPollEvery_ms = 1000;  // the keep-alive's status goes out between two polls
  constexpr int32_t kTimedOut = 99;
  const std::string move = "$E1,X900000";
  const struct {
    const char* controller;
    bool reportsMotion;  // "@X" says the machine moves
    bool positionsRun;   // the polled position changes
  } cases[] = {
      {"reports motion while its positions stand", true, false},
      {"its positions run while it reports standing", false, true},
      {"shows no motion", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.controller);
    TearDown();
    SetUp();
    ConnectTo(true);
    SetParam(param::TOB, kTob_ms);
    sim_->movingReplies = c.reportsMotion ? 1000000 : 0;
    if (c.positionsRun) {
      sim_->moveUnitsPerTick = 10;
    } else {
      Answer(move, "");  // taken, and its end never comes
    }
    int32_t subStep = 1;
    TModeSteps steps(subStep, kTimedOut);
    ASSERT_TRUE(steps.ClearAndSend("@M1\r"));  // the positioning mode
    for (int32_t ms = 0; ms < 1000 && !steps.AwaitReply(); ms += 5) ModeStep();
    ASSERT_EQ(sim_->mode, 1);
    gEvMoveDone = 0;
    ASSERT_TRUE(steps.ClearAndSend(move + "\r"));
    const int32_t startX = gMachinePos[0];
    bool motionReported = false;
    int32_t polledAt = 0;
    int32_t elapsed = 0;
    // The mode's wait: a step every tick, the position asked once a second.
    const auto waitUntilEnd = [&](int32_t limit_ms) {
      TModeSteps::TMoveEnd end = TModeSteps::TMoveEnd::Waiting;
      for (int32_t waited = 0; waited < limit_ms && end == TModeSteps::TMoveEnd::Waiting; waited += 5) {
        ModeStep();
        elapsed += 5;
        motionReported = motionReported || gMachineMoving != 0;
        if (elapsed - polledAt >= kPollEvery_ms) {
          steps.ClearAndSend("@PX\r");
          polledAt = elapsed;
        }
        end = steps.AwaitMoveEnd();
      }
      return end;
    };
    if (c.reportsMotion || c.positionsRun) {
      EXPECT_EQ(waitUntilEnd(3 * kTob_ms), TModeSteps::TMoveEnd::Waiting);
      EXPECT_EQ(motionReported, c.reportsMotion);
      EXPECT_EQ(gMachinePos[0] != startX, c.positionsRun);
      EXPECT_TRUE(boxes_.Shown().empty());
      if (c.positionsRun) continue;
      sim_->movingReplies = 0;  // from here on its statuses say it stands
    }
    const int32_t stillFrom = elapsed;
    EXPECT_EQ(waitUntilEnd(kTob_ms + 2 * kPollEvery_ms), TModeSteps::TMoveEnd::GivenUp);
    EXPECT_GE(elapsed - stillFrom, kTob_ms - kPollEvery_ms);
    EXPECT_EQ(gMachinePos[0], startX);
    EXPECT_EQ(subStep, kTimedOut);
    ASSERT_FALSE(boxes_.Shown().empty());
    EXPECT_EQ(boxes_.Shown()[0].text, "Verbindung abgebrochen");
  }
}

TEST_F(ScaffoldingTest, TheCompanionShowsARequestedWindowOnceAndNeverAClosedOne) {
  uint8_t request = 0;
  TModeProgress progress(TModeWindow::Homing, request);
  progress.Show();
  EXPECT_TRUE(WindowLog().Events().empty());

  progress.Request({"Meldung", "text"});
  EXPECT_EQ(request, 1);
  progress.Close();  // closed before the display timer came round
  progress.Show();
  EXPECT_TRUE(WindowLog().Events().empty());

  progress.Request({"", "text"});
  progress.Show();
  progress.Show();
  EXPECT_EQ(request, 0);
  EXPECT_TRUE(WindowLog().Shown(TModeWindow::Homing));
  progress.Close();
  progress.Close();
  EXPECT_EQ(WindowLog().Events(), (std::vector<std::string>{"show homing |text", "close homing"}));
}

TEST_F(ScaffoldingTest, ModifierKeysAddTheirOffsetsUntilReleased) {
  gKeyBindings[ksAlt] = 10;
  gKeyBindings[ksShift] = 11;
  gKeyBindings[ksEsc] = 3003;  // bound with alt and shift held
  const struct {
    int32_t key;
    int32_t code;
  } presses[] = {
      {5, 5},
      {10, 10},            // alt pressed: itself unmodified
      {5, 1005},           //
      {11, 1011},          // shift pressed while alt is held
      {3, 3003},           //
      {10 + 128, 3138},    // alt released
      {5, 2005},           //
      {11 + 128, 2139},    // shift released
      {5, 5},
  };
  for (const auto& press : presses) QueueKey(press.key);
  for (const auto& press : presses) {
    SCOPED_TRACE(press.key);
    const int32_t code = TakeModeKey();
    EXPECT_EQ(code, press.code);
    EXPECT_EQ(IsStopKey(code), code == 3003);
  }
  EXPECT_EQ(TakeModeKey(), 0);
}

TEST_F(ScaffoldingTest, TheMovementWindowsStopAbortsTheModeWhoseWindowItIs) {
  ConnectTo(true);
  gHomingSubStep = 9;
  gPositionMoveSubStep = 18;
  gToolChangeStep = 59;
  StopMoveWindow(TModeWindow::PositionMove);
  EXPECT_EQ(gPositionMoveSubStep, 45);
  EXPECT_EQ(gHomingSubStep, 9);
  StopMoveWindow(TModeWindow::Homing);
  EXPECT_EQ(gHomingSubStep, 80);
  EXPECT_EQ(gToolChangeStep, 59);
  StopMoveWindow(TModeWindow::ToolMeasure);
  EXPECT_EQ(gToolChangeStep, 110);
}

}  // namespace
