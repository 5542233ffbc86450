// Manual jogging against the simulated controller: the start and its speeds,
// continuous and step jogs of one axis and of X and Y, the soft limits, the
// simulation offline, the stops and the controller errors.
#include <gtest/gtest.h>

#include <string>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/seams/mode_control.h"
#include "modes/manual/keyboard_state.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/tests/manual_fixture.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

// The lines 1 and 2 a jog prepared, each ended by "|".
std::string JogLines() {
  const TManualMode& mode = ManualMode();
  std::string text;
  for (const char* line : {mode.line1, mode.line2}) {
    for (const char* c = line; *c != '\0'; ++c) {
      if (*c != '\r') text += *c;
    }
    text += "|";
  }
  return text;
}

// Clears the lines and puts the mode at rest online, with or without the soft limits.
void Ready(bool limits) {
  TManualMode& mode = ManualMode();
  mode.line1[0] = mode.line2[0] = '\0';
  gManualSubStep = 6;
  gOffline = 0;
  gSoftLimitsActive = limits ? 1 : 0;
}

TEST_F(ManualTest, TheStartSendsOnlyTheJogSpeedsThatChanged) {
  ConnectTo(true);
  const struct {
    const char* name;
    bool resend;
    int32_t gm2y;
    const char* lines;
  } cases[] = {
      {"first download", true, 1000,
       "@M0|#G80,10000|#G81,10000|#G82,10000|#G83,10000|#G84,1000|#G85,1000|#G86,1000|#G87,1000|@M1|"},
      {"nothing changed", true, 1000, "@M0|@M1|"},
      {"one changed", true, 2500, "@M0|#G85,2500|@M1|"},
      {"not asked to send", false, 3000, "@M1|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gResendManualSpeeds = c.resend ? 1 : 0;
    SetParam(param::GM2Y, c.gm2y);
    Mark();
    StateStackOp(soPush, psManual);
    ASSERT_TRUE(RunUntilSubStep(6));
    const std::string sent = Sent();
    EXPECT_EQ(sent.substr(0, sent.find("@M1|") + 4), c.lines);
    EXPECT_EQ(gResendManualSpeeds, 0);
    End();
  }
}

// A stop while the set-up lines go out only counts as requested: the set-up
// and "@M1" still reach the controller, and the mode comes to rest.
TEST_F(ManualTest, AStopDuringTheSetUpLetsTheSetUpFinish) {
  ConnectTo(true);
  for (int32_t speed : {param::GM1X, param::GM1Y, param::GM1Z, param::X4GM1, param::GM2X, param::GM2Y, param::GM2Z,
                        param::X4GM2}) {
    gParamTable[speed].sentValue = Param(speed);
  }
  for (const int32_t stopAt : {2, 4}) {
    SCOPED_TRACE(stopAt);
    gResendManualSpeeds = 1;
    SetParam(param::GM1X, 12000 + stopAt);
    Mark();
    StateStackOp(soPush, psManual);
    ASSERT_TRUE(RunUntilSubStep(stopAt));
    StopManual();
    StopManualMove();
    ASSERT_TRUE(RunUntilSubStep(6));
    const std::string expected = "@M0|#G80," + std::to_string(12000 + stopAt) + "|@M1|@PX|";
    EXPECT_EQ(Sent().substr(0, expected.size()), expected);
    EXPECT_EQ(sim_->mode, 1);
    End();
  }
}

// Held longer than EZ: one unit, EZ ms, the long move polled until "@B" on
// the release; let go within EZ: one unit and no "@B".
TEST_F(ManualTest, AContinuousJogMovesOneUnitThenLongUntilReleased) {
  SetParam(param::MBC, 0);
  StartOnline();
  sim_->moveUnitsPerTick = 100;
  StartTranscript();
  JogSlow(0, true);
  RunTicks(600);
  EXPECT_EQ(gManualSubStep == 13 || gManualSubStep == 14, true) << gManualSubStep;
  StopManual();
  ASSERT_TRUE(RunUntilSubStep(6));
  const int32_t stoppedAt = sim_->positions[0];
  EXPECT_GT(stoppedAt, 1);
  EXPECT_EQ(gMachinePos[0], stoppedAt);

  JogFast(1, false);
  RunTicks(100);
  StopManual();
  ASSERT_TRUE(RunUntilSubStep(6));
  EXPECT_EQ(gMachinePos[1], -1);
  EXPECT_EQ(sim_->CountLines("@B"), 1);
  EXPECT_GOLDEN(torvik_test::TestData("golden/manual_continuous.txt"), Transcript());
}

// Every step of the table: its text in the step move, its distance moved.
TEST_F(ManualTest, StepMovesGoByTheStepTable) {
  SetParam(param::MBC, 0);
  StartOnline();
  StartTranscript();
  SetCustomJogStep(2500);
  for (int32_t index = 1; index <= kTypedJogStep; ++index) {
    SCOPED_TRACE(index);
    SetJogStep(index);
    const int32_t before = gMachinePos[0];
    JogSlow(0, index % 2 == 1);
    ASSERT_TRUE(RunUntilSubStep(6, 2000));
    const int32_t moved = gMachinePos[0] - before;
    EXPECT_EQ(moved, index % 2 == 1 ? JogStepDistance(index) : -JogStepDistance(index));
  }
  EXPECT_GOLDEN(torvik_test::TestData("golden/manual_steps.txt"), Transcript());
}

TEST_F(ManualTest, TheStepTableHoldsTheFixedAndTheTypedSteps) {
  const int32_t distances[] = {0, 10, 100, 1000, 10000, 100000, 254, 2540, 25400, 254000, 0};
  for (int32_t index = 0; index < kJogStepCount; ++index) EXPECT_EQ(JogStepDistance(index), distances[index]);
  EXPECT_STREQ(JogStepText(kTypedJogStep), "00000000000");
  SetCustomJogStep(2500);
  EXPECT_EQ(GetJogStep(), kTypedJogStep);
  EXPECT_STREQ(JogStepText(kTypedJogStep), "2500");
  SetJogStep(11);  // no such step
  EXPECT_EQ(GetJogStep(), kTypedJogStep);
}

struct LimitCase {
  const char* name;
  int32_t axis;
  bool positive;
  bool fast;
  int32_t stepIndex;
  bool limits;
  int32_t position;
  const char* lines;
};

// ABM? 50000, ABN? -50000; the 4th axis with DREH360 between -X4OFF and X4AN - X4OFF.
TEST_F(ManualTest, JogLinesKeepToTheSoftLimits) {
  for (int32_t axis = 0; axis < 3; ++axis) {
    SetParam(param::ABMX + axis, 50000);
    SetParam(param::ABNX + axis, -50000);
  }
  const LimitCase cases[] = {
      {"continuous, no limits", 0, true, false, 0, false, 0, "$L84,x1|$L84,x9999999|"},
      {"continuous negative fast, no limits", 1, false, true, 0, false, 0, "$L81,y-1|$L81,y-9999999|"},
      {"continuous inside", 2, true, false, 0, true, 0, "$L86,z1|$E86,Z50000|"},
      {"continuous at the maximum", 0, true, false, 0, true, 50000, "$L84,x0|$E84,X50000|"},
      {"continuous negative inside", 0, false, false, 0, true, 0, "$L84,x-1|$E84,X-50000|"},
      {"continuous negative beyond", 1, false, true, 0, true, -60000, "$L81,y0|$E81,Y-50000|"},
      {"step, no limits", 0, true, false, 3, false, 49600, "|$E84,x1000|"},
      {"step 1 mm from 0.4 mm below", 0, true, false, 3, true, 49600, "|$E84,X50000|"},
      {"step within", 0, true, false, 3, true, 10000, "|$E84,x1000|"},
      {"step beyond the maximum", 0, true, false, 3, true, 60000, "|$E84,x1000|"},
      {"step negative to the minimum", 2, false, true, 4, true, -45000, "|$E82,Z-50000|"},
      {"step negative beyond the minimum", 2, false, true, 4, true, -55000, "|$E82,z-10000|"},
      // From exactly the limit a step towards it goes no further; away from it the full step.
      {"step from exactly the maximum", 0, true, false, 3, true, 50000, "|$E84,X50000|"},
      {"step negative from exactly the minimum", 1, false, false, 3, true, -50000, "|$E85,Y-50000|"},
      {"step negative from exactly the maximum", 0, false, false, 3, true, 50000, "|$E84,x-1000|"},
      {"step from exactly the minimum", 2, true, true, 4, true, -50000, "|$E82,z10000|"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Ready(c.limits);
    SetJogStep(c.stepIndex);
    gMachinePos[c.axis] = c.position;
    if (c.fast) {
      JogFast(c.axis, c.positive);
    } else {
      JogSlow(c.axis, c.positive);
    }
    EXPECT_EQ(JogLines(), c.lines);
    EXPECT_EQ(gManualSubStep, c.stepIndex == 0 ? 17 : 25);
    gMachinePos[c.axis] = 0;
  }
}

TEST_F(ManualTest, TheFourthAxisKeepsWithinItsTurnWithDreh360) {
  SetParam(param::X4AN, 36000);
  SetParam(param::X4OFF, 1000);
  ManualMode().fourthMinimum = -1000;
  ManualMode().fourthMaximum = 35000;
  const LimitCase cases[] = {
      {"continuous", 3, true, false, 0, false, 0, "$L87,u1|$E87,U35000|"},
      {"continuous at the maximum", 3, true, false, 0, false, 35000, "$L87,u0|$L87,u0|"},
      {"continuous negative", 3, false, true, 0, false, 0, "$L83,u-1|$E83,U-1000|"},
      {"continuous negative at the minimum", 3, false, false, 0, false, -1000, "$L87,u0|$L87,u0|"},
      {"step within", 3, true, false, 4, false, 0, "|$E87,u10000|"},
      {"step past the maximum", 3, true, false, 4, false, 30000, "|$E87,U35000|"},
      {"step from beyond the maximum", 3, true, false, 4, false, 40000, "|$E87,U35000|"},
      {"step past the minimum", 3, false, false, 4, false, 5000, "|$E87,U-1000|"},
  };
  for (const bool dreh360 : {true, false}) {
    SetParam(param::DREH360, dreh360 ? 1 : 0);
    for (const LimitCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (dreh360 ? "" : ", DREH360 0"));
      Ready(true);  // the soft limits of X, Y, Z do not concern the 4th axis
      SetJogStep(c.stepIndex);
      gMachinePos[3] = c.position;
      if (c.fast) {
        JogFast(3, c.positive);
      } else {
        JogSlow(3, c.positive);
      }
      if (dreh360) {
        EXPECT_EQ(JogLines(), c.lines);
      } else {
        const std::string step = c.positive ? "u10000" : "u-10000";
        const std::string slot = c.fast ? "83" : "87";
        const std::string sign = c.positive ? "" : "-";
        EXPECT_EQ(JogLines(), c.stepIndex == 0 ? "$L" + slot + ",u" + sign + "1|$L" + slot + ",u" + sign + "9999999|"
                                               : "|$E" + slot + "," + step + "|");
      }
    }
  }
}

// The soft limits hold when the machine was homed in this run, is online and
// MBC is on; they are decided when the mode starts.
TEST_F(ManualTest, TheSoftLimitsNeedAHomedMachineOnlineAndMbc) {
  gMachineReferenced = gHomingCompleted = 1;
  SetParam(param::MBC, 1);
  StartOffline();
  EXPECT_EQ(gSoftLimitsActive, 0);
  End();

  ConnectTo(true);
  const struct {
    bool referenced;
    bool homed;
    int32_t mbc;
    uint8_t active;
  } cases[] = {{true, true, 1, 1}, {true, true, 0, 0}, {false, true, 1, 0}, {true, false, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.referenced << c.homed << c.mbc);
    SetParam(param::MBC, c.mbc);
    StateStackOp(soPush, psManual);
    RunTicks(5);
    gMachineReferenced = c.referenced ? 1 : 0;
    gHomingCompleted = c.homed ? 1 : 0;
    gManualSubStep = 0;
    ASSERT_TRUE(RunUntilSubStep(6));
    EXPECT_EQ(gSoftLimitsActive, c.active);
    End();
  }
}

struct DiagonalCase {
  const char* name;
  int32_t quadrant;
  bool fast;
  int32_t stepIndex;
  bool limits;
  int32_t x, y;
  const char* lines;
  int32_t next;
};

// ABMX, ABMY 50000; ABNX, ABNY -50000; GM1X 1000 < GM1Y 2000, GM2X 3000 > GM2Y 500.
TEST_F(ManualTest, DiagonalJogsUseTheSlowerSlotAndStayDiagonalAtTheLimits) {
  SetParam(param::ABMX, 50000);
  SetParam(param::ABMY, 50000);
  SetParam(param::ABNX, -50000);
  SetParam(param::ABNY, -50000);
  SetParam(param::GM1X, 1000);
  SetParam(param::GM1Y, 2000);
  SetParam(param::GM2X, 3000);
  SetParam(param::GM2Y, 500);
  const DiagonalCase cases[] = {
      {"X+Y+ slow", 0, false, 0, false, 0, 0, "$L84,x1,y1|$L84,x9999998,y9999998|", 80},
      {"X-Y+ fast", 1, true, 0, false, 0, 0, "$L81,x-1,y1|$L81,x-9999998,y9999998|", 80},
      {"X-Y- step", 2, false, 3, false, 0, 0, "|$E84,x-1000,y-1000|", 90},
      {"X+Y- step", 3, true, 3, false, 0, 0, "|$E81,x1000,y-1000|", 90},
      {"continuous to the nearer limit", 0, false, 0, true, 40000, 45000, "$L84,x1,y1|$L84,x4999,y4999|", 80},
      {"continuous with Y at its limit: ignored", 0, false, 0, true, 0, 50000, "$L84,x1,y1|$L84,x-1,y-1|", 6},
      {"step shortened to the Y limit", 1, false, 4, true, 0, 46000, "|$E84,x-4000,y4000|", 90},
      {"step shortened to the X limit", 2, false, 4, true, -43000, 0, "|$E84,x-7000,y-7000|", 90},
      // Already beyond the limit: nothing to shorten to, the move stays put.
      {"step with X beyond its limit", 0, false, 4, true, 60000, 0, "|$E84,x0,y0|", 90},
  };
  for (const DiagonalCase& c : cases) {
    SCOPED_TRACE(c.name);
    Ready(c.limits);
    SetJogStep(c.stepIndex);
    gMachinePos[0] = c.x;
    gMachinePos[1] = c.y;
    JogDiagonal(c.quadrant, c.fast);
    if (c.next == 6) {
      EXPECT_EQ(gManualSubStep, 6);
      continue;
    }
    EXPECT_EQ(JogLines(), c.lines);
    EXPECT_EQ(gManualSubStep, c.next);
    EXPECT_EQ(ManualMode().jogAxis, -1);
  }
}

// A continuous diagonal jog: one unit of each, X and Y read, EZ ms, the long
// move polled on both axes until "@B".
TEST_F(ManualTest, AContinuousDiagonalJogPollsBothAxes) {
  SetParam(param::MBC, 0);
  StartOnline();
  sim_->moveUnitsPerTick = 100;
  StartTranscript();
  JogDiagonal(2, false);
  RunTicks(560);
  StopManual();
  ASSERT_TRUE(RunUntilSubStep(6));
  EXPECT_LT(gMachinePos[0], -1);
  EXPECT_EQ(gMachinePos[0], gMachinePos[1]);
  SetJogStep(3);
  JogDiagonal(0, true);
  ASSERT_TRUE(RunUntilSubStep(6));
  EXPECT_GOLDEN(torvik_test::TestData("golden/manual_diagonal.txt"), Transcript());
}

// A continuous jog, straight or diagonal, let go, and the machine never
// stands after the stop (it takes "@B" and moves on): the jog's wait for its
// end rests once the controller still reports motion TOB after the stop
// (error 100), or at once when the Stop is asked for again (no box); the
// spindle switched on at the panel goes off either way.
TEST_F(ManualTest, AJogWhoseMachineNeverStandsAfterItsStopRestsAtTobOrTheSecondStop) {
  for (const bool diagonal : {false, true}) {
    for (const bool stopsAgain : {false, true}) {
      SCOPED_TRACE(std::string(diagonal ? "diagonal" : "X") + (stopsAgain ? ", stopped again" : ", TOB"));
      TearDown();
      SetUp();
      SetParam(param::MBC, 0);
      StartOnline();
      SetParam(param::TOB, 1000);
      SwitchOutputs(1);
      ASSERT_TRUE(RunUntilSubStep(6));
      ASSERT_TRUE(sim_->outputStates[242]);
      sim_->moveUnitsPerTick = 100;
      if (diagonal) {
        JogDiagonal(2, false);
      } else {
        JogSlow(0, false);
      }
      RunTicks(560);
      sim_->neverStands = true;
      StopManual();
      RunTicks(stopsAgain ? 200 : 900);
      ASSERT_NE(gManualSubStep, 6);
      if (stopsAgain) StopManualMove();
      // At rest, online or (the link given up) offline.
      int32_t elapsed = 0;
      for (; elapsed < (stopsAgain ? 100 : 1000) && gManualSubStep != 6 && gManualSubStep != 74; elapsed += 5) Tick();
      EXPECT_TRUE(gManualSubStep == 6 || gManualSubStep == 74) << gManualSubStep;
      EXPECT_FALSE(sim_->outputStates[242]);
      EXPECT_EQ(gMachineReferenced, 0);
      EXPECT_EQ(boxes_.Shown().size(), stopsAgain ? 0u : 1u);
    }
  }
}

// Offline the position moves on the ticks: a step at most 50 units a tick, a
// continuous jog one unit, then after EZ 50 (fast) or 1 (slow) a tick.
TEST_F(ManualTest, OfflineMovesAreSimulatedFiftyUnitsATick) {
  StartOffline();
  SetJogStep(4);
  for (const bool fast : {true, false}) {
    SCOPED_TRACE(fast);
    Place(0, 0, 0);
    if (fast) {
      JogFast(0, true);
    } else {
      JogSlow(0, true);
    }
    EXPECT_EQ(gManualSubStep, 70);
    int32_t ticks = 0;
    int32_t last = 0;
    while (gManualSubStep != 74 && ticks < 1000) {
      Tick();
      ++ticks;
      EXPECT_LE(gMachinePos[0] - last, 50);
      last = gMachinePos[0];
    }
    EXPECT_EQ(gMachinePos[0], 10000);
    EXPECT_EQ(ticks, 10000 / 50 + 2);  // Z first, then X, then Z again
  }
  SetJogStep(kContinuousJog);
  for (const bool fast : {true, false}) {
    SCOPED_TRACE(fast);
    Place(0, 0, 0);
    if (fast) {
      JogFast(1, false);
    } else {
      JogSlow(1, false);
    }
    Tick();
    EXPECT_EQ(gMachinePos[1], -1);
    RunTicks(500);
    ASSERT_EQ(gManualSubStep, 24);
    const int32_t before = gMachinePos[1];
    Tick();
    EXPECT_EQ(gMachinePos[1] - before, fast ? -50 : -1);
    EXPECT_FALSE(Panel().Enabled("BitBtn1"));
    StopManual();
    Tick();
    EXPECT_EQ(gManualSubStep, 74);
    EXPECT_TRUE(Panel().Enabled("BitBtn1"));
  }
  // Let go within EZ: one unit.
  Place(0, 0, 0);
  JogSlow(0, true);
  RunTicks(100);
  StopManual();
  RunTicks(600);
  EXPECT_EQ(gMachinePos[0], 1);
}

TEST_F(ManualTest, TheModeEndsOnlyAtRestAndSwitchesTheOutputsOff) {
  SetParam(param::MBC, 0);
  StartOnline();
  SwitchOutputs(1);
  ASSERT_TRUE(RunUntilSubStep(6));
  EXPECT_EQ(gSpindleOn, 1);
  EXPECT_EQ(gSpindleUsed, 1);
  sim_->moveUnitsPerTick = 100;
  SetJogStep(5);
  JogSlow(0, true);
  RunTicks(50);
  EndManual();
  EXPECT_EQ(gProgramState, psManual);
  StopManualMove();
  ASSERT_TRUE(RunUntilSubStep(6));
  Mark();
  End();
  RunModes(100);
  EXPECT_EQ(gSpindleOn, 0);
  EXPECT_EQ(Panel().Events().back(), "close");
  EXPECT_NE(Sent().find("@Q"), std::string::npos) << Sent();
}

// Limit switches and a machine that is not ready end the mode and the
// reference; other errors are only shown, and while teach-in keeps the error
// for itself it is shown once.
TEST_F(ManualTest, ControllerErrorsEndTheModeOrAreShownOnce) {
  SetParam(param::MBC, 0);
  StartOnline();
  gControllerError = 5;
  Tick();
  EXPECT_EQ(gProgramState, psManual);
  EXPECT_EQ(gControllerError, 0);
  ASSERT_EQ(boxes_.Shown().size(), 1u);

  gTeachInCaptionMode = 1;
  gControllerError = 5;
  RunTicks(200);
  EXPECT_EQ(boxes_.Shown().size(), 2u);
  EXPECT_EQ(gControllerError, 5);  // for teach-in to read
  gControllerError = 0;
  Tick();
  gControllerError = 5;
  Tick();
  EXPECT_EQ(boxes_.Shown().size(), 3u);
  gControllerError = 0;
  gTeachInCaptionMode = 0;

  sim_->errorReplies["$L84,x1"] = 33;
  Mark();
  JogSlow(0, true);
  ASSERT_TRUE(RunUntilGone(psManual, 2000));
  EXPECT_EQ(gMachineReferenced, 0);
  EXPECT_EQ(boxes_.Shown().size(), 4u);
  EXPECT_NE(Sent().find("$L84,x1|@X|"), std::string::npos) << Sent();
  EXPECT_EQ(Panel().Events().back(), "close");
}

// The limit switches (32..39), the limit error 62 and a machine that is not
// ready (14) end the mode and the reference; other errors are only shown.
TEST_F(ManualTest, WhichControllerErrorsEndTheMode) {
  const struct {
    int32_t error;
    bool ends;
  } cases[] = {{62, true}, {14, true}, {32, true}, {39, true}, {31, false}, {40, false}, {61, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    TearDown();
    SetUp();
    SetParam(param::MBC, 0);
    StartOnline();
    sim_->errorReplies["$L84,x1"] = c.error;
    Mark();
    JogSlow(0, true);
    if (c.ends) {
      ASSERT_TRUE(RunUntilGone(psManual, 1000));
      EXPECT_EQ(gMachineReferenced, 0);
      EXPECT_NE(Sent().find("$L84,x1|@X|"), std::string::npos) << Sent();
    } else {
      RunTicks(500);
      EXPECT_TRUE(OnStack(psManual));
      EXPECT_EQ(gMachineReferenced, 1);
    }
    EXPECT_EQ(boxes_.Shown().size(), 1u);
  }
}

// After the link's loss the loss switched everything off already: an error
// that stops the panel then (one the offline poll's answer reported) sends
// none of the panel's switch-off lines.
TEST_F(ManualTest, OfflineAnErrorThatStopsThePanelSendsNoSwitchOff) {
  StartOnline();
  sim_->silent = true;
  for (int32_t elapsed = 0; elapsed < 30000 && !gOffline; elapsed += 5) Tick();
  ASSERT_TRUE(gOffline);
  ASSERT_EQ(gProgramState, psManual);
  sim_->silent = false;
  Mark();
  gControllerError = 33;
  Tick();
  EXPECT_NE(gProgramState, psManual);
  for (const char* line : {"@Q242,0", "$D0", "@Q243,0"}) EXPECT_EQ(Sent().find(line), std::string::npos) << Sent();
}

// A jog that meets a limit switch (or a machine that is not ready) with the
// spindle and the coolant on: both are off on the controller while the
// error's box is open, which holds the tick for as long as the operator
// leaves it, and nothing switches them on again once it closes. The error
// answers the first unit, or the position query of the running jog (whose
// stop goes out first).
TEST_F(ManualTest, ALimitSwitchStopSwitchesTheOutputsOffBeforeItsBox) {
  const struct {
    const char* refused;
    int32_t error;
  } cases[] = {{"$L84,x1", 33}, {"@Px", 32}, {"$L84,x1", 62}, {"$L84,x1", 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.refused) + " answered with " + std::to_string(c.error));
    TearDown();
    SetUp();
    SetParam(param::MBC, 0);
    StartOnline();
    for (int32_t output : {1, 2}) {
      SwitchOutputs(output);
      ASSERT_TRUE(RunUntilSubStep(6));
    }
    Panel().SetChecked("SpindelSignal", true);
    Panel().SetChecked("KuehlerSignal", true);
    ASSERT_TRUE(sim_->outputStates[242]);
    ASSERT_TRUE(sim_->outputStates[243]);
    struct UnderTheBox {
      ManualTest* test;
      std::string sent;
      bool spindleOn = true;
      bool coolantOn = true;
      bool spindleChecked = true;
    } underTheBox{this, "", true, true, true};
    boxes_.SetWhileOpen(
        [](void* context) {
          auto& seen = *static_cast<UnderTheBox*>(context);
          if (!seen.sent.empty()) return;
          seen.sent = seen.test->Sent();
          seen.spindleOn = seen.test->sim_->outputStates[242];
          seen.coolantOn = seen.test->sim_->outputStates[243];
          seen.spindleChecked = seen.test->Panel().Checked("SpindelSignal");
        },
        &underTheBox);
    sim_->errorReplies[c.refused] = c.error;
    Mark();
    const std::size_t switchedOnBefore = sim_->OutputOnLines().size();
    JogSlow(0, true);
    ASSERT_TRUE(RunUntilGone(psManual, 2000));
    boxes_.SetWhileOpen(nullptr, nullptr);
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_FALSE(underTheBox.spindleOn) << underTheBox.sent;
    EXPECT_FALSE(underTheBox.coolantOn) << underTheBox.sent;
    EXPECT_NE(underTheBox.sent.find("@Q242,0|"), std::string::npos) << underTheBox.sent;
    EXPECT_NE(underTheBox.sent.find("$D0|"), std::string::npos) << underTheBox.sent;
    EXPECT_FALSE(underTheBox.spindleChecked);
    RunModes(500);
    EXPECT_FALSE(sim_->outputStates[242]);
    EXPECT_FALSE(sim_->outputStates[243]);
    EXPECT_EQ(sim_->OutputOnLines().size(), switchedOnBefore) << Sent();
    EXPECT_EQ(gSpindleOn, 0);
    EXPECT_EQ(gCoolantOn, 0);
    EXPECT_EQ(Panel().Events().back(), "close");
  }
}

// The protective hood: outputs off and the jog stopped; fast jogs go slow.
TEST_F(ManualTest, TheOpenHoodStopsTheJogAndSlowsFastJogs) {
  SetParam(param::MBC, 0);
  StartOnline();
  sim_->moveUnitsPerTick = 100;
  gHoodOpen = 1;
  JogFast(0, true);
  EXPECT_EQ(std::string(ManualMode().line1), "$L84,x1\r");
  RunTicks(700);
  Mark();
  StopManualOnHood();
  ASSERT_TRUE(RunUntilSubStep(6));
  EXPECT_EQ(Sent().substr(0, 3), "@B|");
  gHoodOpen = 0;
}

// What the mode shows and hides of its panel when it starts offline.
TEST_F(ManualTest, ThePanelIsPreparedWhenTheModeStarts) {
  struct PanelCase {
    const char* name;
    int32_t to, zaxdis, oem, x4prog, jogEndless, stepIndex;
    bool fourthAxis, probe;
    const char* arrows;  // Label1..Label6
    const char* fourth;  // Label13, Label15, Label17, Label18
    int32_t shownStep;
  };
  const PanelCase cases[] = {
      {"as designed", 0, 0, 1, 0, 0, 3, true, true, "X- X+ Y+ Y- Z- Z+", "U U U+ U-", 3},
      {"TO 1, ZAXDIS, letter B", 1, 1, 1, 4, 0, 3, true, false, "Y+ Y- X+ X- Z+ Z-", "B B B+ B-", 3},
      {"TO 2, endless, no 4th axis", 2, 0, 1, 0, 1, 3, false, false, "X+ X- Y- Y+ Z- Z+", "", 0},
      {"TO 3, a typed step, OEM 5", 3, 0, 5, 0, 0, kTypedJogStep, true, true, "Y- Y+ X- X+ Z- Z+", "U U U+ U-", 0},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.name);
    Panel().Clear();
    SetParam(param::TO, c.to);
    SetParam(param::ZAXDIS, c.zaxdis);
    SetParam(param::OEM, c.oem);
    SetParam(param::X4PROG, c.x4prog);
    SetParam(param::JOGENDLESS, c.jogEndless);
    SetJogStep(c.stepIndex);
    gHas4thAxis = c.fourthAxis ? 1 : 0;
    gProbeAvailable = c.probe ? 1 : 0;
    Place(12345, -500, 0, 7);
    SetParam(param::UX, 10000);
    StartOffline();
    const auto captions = [this](std::initializer_list<const char*> labels) {
      std::string text;
      for (const char* label : labels) text += (text.empty() ? "" : " ") + Panel().Caption(label);
      return text;
    };
    EXPECT_EQ(captions({"Label1", "Label2", "Label3", "Label4", "Label5", "Label6"}), c.arrows);
    const bool oem5 = c.oem == 5;
    const bool fourthShown = c.fourthAxis && !oem5;
    EXPECT_EQ(Panel().Visible("Btn4PlusSlow"), fourthShown);
    EXPECT_EQ(Panel().Visible("AbsPos4"), fourthShown);
    if (c.fourthAxis) {
      EXPECT_EQ(captions({"Label13", "Label15", "Label17", "Label18"}), c.fourth);
      EXPECT_EQ(Panel().Caption("AbsPos4"), " 0.007");
    }
    EXPECT_EQ(Panel().StepIndex(), c.shownStep);
    EXPECT_EQ(GetJogStep(), c.shownStep);
    EXPECT_EQ(Panel().Caption("AbsPosX"), "12.345");
    EXPECT_EQ(Panel().Caption("RelPosX"), " 2.345");
    EXPECT_EQ(Panel().Caption("AbsPosY"), "-0.500");
    EXPECT_EQ(Panel().Enabled("SBNullpunktZ"), c.probe);
    EXPECT_EQ(Panel().Enabled("Nullpunkt42"), c.fourthAxis);
    EXPECT_EQ(Panel().Visible("SpindelSignal"), !oem5);
    EXPECT_EQ(Panel().Visible("Parkposition1"), !oem5);
    End();
  }
}

TEST_F(ManualTest, NumLockIsAskedForWhileTheModeRunsAndPutBackAtItsEnd) {
  SetParam(param::NNL, 0);
  StartOffline();
  EXPECT_TRUE(KeyboardState().NumLockOn());
  End();
  EXPECT_FALSE(KeyboardState().NumLockOn());
  EXPECT_EQ(RecordingKeyboardState().Events(), (std::vector<std::string>{"numlock 1", "numlock 0"}));

  RecordingKeyboardState().Clear();
  SetParam(param::NNL, 1);
  StartOffline();
  End();
  EXPECT_TRUE(RecordingKeyboardState().Events().empty());
}

// The panel stays open while no controller answers: opened before the
// program found one, or held across a lost link (a jog under way, its key
// let go after the link came back). The connect leaves the controller out
// of the panel's positioning mode, with the jog speeds of no panel: the
// panel sets it up again before its next jog, which the controller takes,
// and the link stays up.
TEST_F(ManualTest, AfterTheConnectThePanelSetsTheControllerUpAgainForItsNextJog) {
  for (const bool openedOffline : {true, false}) {
    SCOPED_TRACE(openedOffline ? "opened offline" : "held across a lost link");
    TearDown();
    SetUp();
    SetParam(param::MBC, 0);
    SetParam(param::TOP, 5000);  // the keep-alive finds the silence first
    sim_->moveUnitsPerTick = 100;
    if (openedOffline) {
      StartOffline();
      sim_->referenced = true;
      Connect();
    } else {
      StartOnline();
      JogSlow(0, true);
      RunTicks(600);
      sim_->silent = true;
      for (int32_t elapsed = 0; elapsed < 4000 && !gOffline; elapsed += 5) Tick();
      ASSERT_TRUE(gOffline);
      sim_->silent = false;
    }
    Mark();
    for (int32_t elapsed = 0; elapsed < 10000 && (gOffline || OnStack(psCommand)); elapsed += 5) Tick();
    ASSERT_FALSE(gOffline);
    StopManual();
    RunTicks(1000);
    ASSERT_TRUE(RunUntilSubStep(6));
    // The jog speeds and the positioning mode, as at the panel's start.
    const std::string setUp = Sent();
    const std::size_t speeds = setUp.find("|#G84,");
    ASSERT_NE(speeds, std::string::npos) << setUp;
    EXPECT_NE(setUp.find("|@M1|", speeds), std::string::npos) << setUp;
    boxes_.Clear();
    const int32_t before = sim_->positions[0];
    Mark();
    JogSlow(0, true);
    RunTicks(600);
    StopManual();
    ASSERT_TRUE(RunUntilSubStep(6));
    RunTicks(3000);
    EXPECT_FALSE(gOffline);
    EXPECT_GT(sim_->positions[0], before) << Sent();
    EXPECT_TRUE(boxes_.Shown().empty()) << boxes_.Shown()[0].text;
    EXPECT_EQ(Sent().find("@M1"), std::string::npos) << "set up once more: " << Sent();
  }
}

}  // namespace
