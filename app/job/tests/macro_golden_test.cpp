// Golden transcripts of macros against the simulated controller: macros
// bound to the job start, the tool change and the session end, the direct
// mode's commands, a wait for an input and macros cancelled from outside.
#include <gtest/gtest.h>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/seams/main_view.h"
#include "job/model/data_format.h"
#include "job/runner/job_runner.h"
#include "job/runner/macros/macro_executor.h"
#include "job/tests/macro_fixture.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

constexpr char kOnePath[] = "IN;SP1;PU0,0;PD400,0;PD400,400;PU0,0;SP0;";
constexpr char kTwoTools[] = "IN;SP1;PU0,0;PD400,0;PU;SP2;PU800,0;PD800,400;PU0,0;SP0;";

class MacroGoldenTest : public MacroTest {
 protected:
  // Probes with macro 5 in the direct mode, the probe free at first; the
  // zero point is taken where it touches.
  void ProbeInTheDirectMode(const char* golden);
};

TEST_F(MacroGoldenTest, JobStartMacroRunsInTheJobMode) {
  ConnectReferenced();
  LoadHpgl(kOnePath);
  DefineMacro(3, {{1, 1000, 0, 0},      // relative X move: waits for standstill
                  {4, -500, 10, 0},     // "V5": 10 is the larger as a signed number
                  {20, 3000, 0, 0},     // speeds, one send
                  {35, 5, 0, 0},        // output line 5 on
                  {35, 248, 0, 0},      // the collet: output byte, no "Q" line
                  {36, 130, 0, 0},      // no output line: nothing
                  {31, 7, 0, 0},        // wait for input 7 in the controller
                  {30, 100, 0, 0},      // dwell
                  {41, 2000, 0, 0},     // offset X for the job
                  {99, 1, 2, 3}});      // unknown: skipped
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/macro_job_start.txt"), sim_->Transcript());
  EXPECT_TRUE(TraceHas("Macro job start"));
  EXPECT_TRUE(TraceHas("Macro finished"));
  EXPECT_EQ(gToolClamped, 1);
  EXPECT_EQ(gMacroNumber, 0);
  EXPECT_EQ(gMacroStep, 0);
}

TEST_F(MacroGoldenTest, ToolChangeMacrosAskTheModeAndWaitForStandstill) {
  ConnectReferenced();
  LoadHpgl(kTwoTools);
  SetParameter(param::WW, 1);
  DefineMacro(11, {{3, -2000, 0, 0}});  // lift before the change
  DefineMacro(12, {{30, 50, 0, 0}});
  DefineMacro(18, {{36, 9, 0, 0}});  // tool 2's own macro
  StartJob();
  ASSERT_TRUE(RunUntilJobEndsClosingMessages(60000));
  EXPECT_GOLDEN(torvik_test::TestData("golden/macro_tool_change.txt"), sim_->Transcript());
  EXPECT_TRUE(TraceHas("Macro before tool change"));
  EXPECT_TRUE(TraceHas("Macro tool 2"));
}

TEST_F(MacroGoldenTest, HomingAndProbingInsideAJob) {
  ConnectReferenced();
  LoadHpgl(kOnePath);
  gProbeAvailable = 1;
  sim_->inputStates[221] = true;  // the probe touches: first free it downwards
  SetParameter(param::REFPOSX, 700);
  const int32_t zeroBefore = gParamTable[param::UZ].value;
  DefineMacro(7, {{37, 0, 0, 0}, {45, 0, 0, 0}});  // before the pen goes down
  StartJob();
  // The probe's events, as the machine would give them.
  int32_t answered = 0;
  for (int32_t elapsed = 0; elapsed < 60000 && JobRunning(); elapsed += 5) {
    JobStep();
    const bool probing = gMacroNode != nullptr && gMacroNode->opcode == 45;
    if (!probing || gMacroCmdStep == answered) continue;
    answered = gMacroCmdStep;
    if (answered == 6) sim_->SendEvent(7);   // released
    if (answered == 8) sim_->SendEvent(1);   // stopped
    if (answered == 10) {
      sim_->positions[2] = 4000;
      sim_->SendEvent(6);  // touched again
    }
    if (answered == 12) sim_->SendEvent(1);
  }
  ASSERT_FALSE(JobRunning());
  EXPECT_GOLDEN(torvik_test::TestData("golden/macro_job_homing_probing.txt"), sim_->Transcript());
  EXPECT_EQ(gProbeLiftZ, 4000 - gParamTable[param::TLIFT].value);
  EXPECT_EQ(gZeroZBeforeProbe, 0);  // the next move took the Z note over
  EXPECT_EQ(gParamTable[param::UZ].value, zeroBefore);  // the job end restores the zero points
}

// A DIN/ISO job probes before its pen goes down on a machine whose Z axis is
// turned: the heights signed as the turned axis counts (a negative TLIFT is
// above the surface). The lift after the probe goes up by TLIFT, and the
// stream takes the Z note (the probed Z minus TLIFT: TLIFT above it) as
// where the tool stands, so its next move starts from there.
TEST_F(MacroGoldenTest, AJobProbeWithTheZAxisTurnedLeavesTheLiftedZForTheDinStream) {
  ConnectReferenced();
  gProbeAvailable = 1;
  SetParameter(param::ZAXDIS, 1);
  SetParameter(param::TLIFT, -10000);
  SetParameter(param::SURBL, -1500);
  LoadBuiltJob(dfDinIso, BuildCutAfterAMoveWithoutZ);
  DefineMacro(7, {{45, 0, 0, 0}});  // before the pen goes down
  StartJob();
  int32_t answered = 0;
  int32_t liftZ = 0;
  for (int32_t elapsed = 0; elapsed < 60000 && JobRunning(); elapsed += 5) {
    JobStep();
    const bool probing = gMacroNode != nullptr && gMacroNode->opcode == 45;
    if (!probing || gMacroCmdStep == answered) continue;
    answered = gMacroCmdStep;
    if (answered == 10) {
      sim_->positions[2] = 24000;
      sim_->SendEvent(6);  // touched
    }
    if (answered == 12) sim_->SendEvent(1);  // stopped
    if (answered == 15) liftZ = gProbeLiftZ;
  }
  ASSERT_FALSE(JobRunning());
  EXPECT_EQ(liftZ, 24000 + 10000);  // TLIFT above the probed Z, as the turned axis counts
  EXPECT_EQ(sim_->CountLines("$E82,z10000"), 1);  // the lift goes up by TLIFT
  EXPECT_GOLDEN(torvik_test::TestData("golden/macro_job_probe_zaxdis_din.txt"), sim_->Transcript());
}

// A controller error during a job's macro ends the macro at once: nothing
// of it leaves after the error (the coolant stays off), and the job's error
// sequence, the one an error of the job's own lines takes, stops the
// machine, switches its outputs off and ends the job. The table of every
// state that runs macros is in the modes' tests
// (macro_controller_error_test.cpp).
TEST_F(MacroGoldenTest, AControllerErrorDuringAJobsMacroIsTheJobs) {
  ConnectReferenced();
  LoadHpgl(kOnePath);
  DefineMacro(3, {{35, 242, 0, 0}, {1, 20000, 0, 0}, {35, 243, 0, 0}});  // spindle on, move, coolant on
  sim_->errorReplies["V4,x20000"] = 62;
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/macro_job_controller_error.txt"), sim_->Transcript());
  EXPECT_TRUE(TraceHas("Macro canceled: controller error"));
  EXPECT_FALSE(TraceHas("Macro finished"));
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Endschalter angefahren");
}

TEST_F(MacroGoldenTest, SessionEndMacroRunsInTheDirectMode) {
  ConnectReferenced();
  SetParameter(param::REFPOSX, 1500);
  gParamTable[param::GM1Z].sentValue = -1;  // changed since it was sent
  DefineMacro(2, {{20, 3000, 0, 0},
                  {7, 100, 200, 50},  // "$E5": y is the largest
                  {37, 0, 0, 0},      // home X, then its reference position
                  {36, 3, 0, 0},
                  {30, 40, 0, 0},
                  {41, 10, 0, 0}});  // offsets mean nothing outside a job
  StartMacro(2);
  ASSERT_TRUE(RunUntilMacroEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/macro_session_end.txt"), sim_->Transcript());
  EXPECT_TRUE(TraceHas("Macro session end"));
  EXPECT_EQ(gMachinePos[0], 1500);
  EXPECT_EQ(gMacroOffset[0], 0);
  EXPECT_EQ(sim_->mode, 1);  // the direct mode leaves the controller in mode 1
}

TEST_F(MacroGoldenTest, DirectModeWaitsForAnInput) {
  ConnectReferenced();
  DefineMacro(5, {{31, 7, 0, 0}, {32, 8, 0, 0}, {1, 1000, 0, 0}, {30, 500, 0, 0}});
  sim_->inputStates[8] = true;
  StartMacro(5);
  Run(300);
  EXPECT_TRUE(MacroRunning());  // input 7 is still low
  sim_->inputStates[7] = true;
  for (int32_t elapsed = 0; elapsed < 2000 && sim_->CountLines("@I8") < 2; elapsed += 5) Step(5);
  EXPECT_TRUE(MacroRunning());  // now input 8 is still high
  sim_->inputStates[8] = false;
  ASSERT_TRUE(RunUntilMacroEnds());
  EXPECT_GE(sim_->CountLines("@I7"), 2);
  EXPECT_GE(sim_->CountLines("@I8"), 2);
  EXPECT_EQ(sim_->CountLines("$E4,x1000"), 1);
  EXPECT_TRUE(TraceHas("Macro before homing"));
}

TEST_F(MacroGoldenTest, DirectModeInputWaitTranscript) {
  ConnectReferenced();
  DefineMacro(6, {{31, 7, 0, 0}});
  StartMacro(6);
  for (int32_t elapsed = 0; elapsed < 2000 && sim_->CountLines("@I7") < 3; elapsed += 5) Step(5);
  sim_->inputStates[7] = true;
  ASSERT_TRUE(RunUntilMacroEnds());
  // The poll repeats every tick until the input is high.
  EXPECT_GOLDEN(torvik_test::TestData("golden/macro_wait_input.txt"), sim_->Transcript());
}

// The session's macros run in the direct mode, outside any command that
// looked at the hood: with the hood already open, a command that would set
// an axis moving is held back where its line leaves, error 12 shows once
// and the macro ends; the commands before it have run (an output switched
// off), none after it does (an output switched on, itself held too).
TEST_F(MacroGoldenTest, WithTheHoodOpenADirectModeMacroStartsNoMotion) {
  const struct {
    TMacroCommand motion;
    const char* line;
  } cases[] = {
      {{1, 1000, 0, 0}, "$E4,x1000"},
      {{37, 0, 0, 0}, "$Hx"},
      {{45, 0, 0, 0}, "$E86"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ConnectReferenced();
    gProbeAvailable = 1;
    gHoodOpen = 1;
    DefineMacro(2, {{36, 3, 0, 0}, c.motion, {35, 3, 0, 0}});
    boxes_.Clear();
    sim_->ClearLog();
    StartMacro(2);
    ASSERT_TRUE(RunUntilMacroEnds());
    EXPECT_EQ(sim_->CountLines("@Q3,0"), 1);
    for (const std::string& line : sim_->Lines()) EXPECT_FALSE(line.starts_with(c.line)) << line;
    EXPECT_EQ(sim_->CountLines("@Q3,1"), 0);
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, "Schutzhaube nicht geschlossen");
    gHoodOpen = 0;
  }
}

TEST_F(MacroGoldenTest, HoodCancelsAJobMacroAndTheJob) {
  ConnectReferenced();
  LoadHpgl(kOnePath);
  DefineMacro(3, {{1, 1000, 0, 0}, {30, 123, 0, 0}});
  sim_->jobLinesPerTick = 0;  // the move never ends
  StartJob();
  for (int32_t elapsed = 0; elapsed < 5000 && gMacroStep != 20; elapsed += 5) JobStep();
  RunJob(300);  // polls "@X" and the progress while the machine moves
  ASSERT_TRUE(MacroRunning());
  sim_->SendEvent(8);  // the hood opens
  JobStep();
  EXPECT_FALSE(MacroRunning());
  EXPECT_TRUE(TraceHas("Macro canceled"));
  EXPECT_EQ(gMacroNumber, 0);
  sim_->SendEvent(9);
  sim_->jobLinesPerTick = 4;
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/macro_hood_cancel.txt"), sim_->Transcript());
  EXPECT_EQ(sim_->CountLines("W123"), 0);  // the rest of the macro was dropped
}

TEST_F(MacroGoldenTest, CancelInTheDirectModeStopsTheMachine) {
  ConnectReferenced();
  DefineMacro(5, {{37, 0, 0, 0}});
  sim_->silentLines.insert("$Hx");  // homing goes on: no reply yet
  StartMacro(5);
  for (int32_t elapsed = 0; elapsed < 2000 && gMacroStep != 59; elapsed += 5) Step(5);
  ASSERT_EQ(gMacroStep, 59);
  sim_->ClearLog();
  CancelMacro();
  EXPECT_FALSE(MacroRunning());
  EXPECT_EQ(sim_->Lines(), std::vector<std::string>{"@B"});
}

TEST_F(MacroGoldenTest, ProbingInTheDirectModeTakesTheZeroPoint) {
  ConnectReferenced();
  gProbeAvailable = 1;
  ProbeInTheDirectMode("golden/macro_probe_direct.txt");
}

// With the Z axis turned the probe still moves toward the workpiece. The
// heights are set up signed the way the turned axis counts, as the job's
// safe height needs them (a negative TLIFT is above the zero point), and
// the lift after the probe takes TLIFT as they do: it lifts.
TEST_F(MacroGoldenTest, ProbingWithTheZAxisTurnedMovesTowardTheWorkpiece) {
  ConnectReferenced();
  gProbeAvailable = 1;
  SetParameter(param::ZAXDIS, 1);
  SetParameter(param::TLIFT, -10000);
  SetParameter(param::SURBL, -1500);
  ProbeInTheDirectMode("golden/macro_probe_direct_zaxdis.txt");
}

void MacroGoldenTest::ProbeInTheDirectMode(const char* golden) {
  DefineMacro(5, {{45, 0, 0, 0}});
  StartMacro(5);
  for (int32_t elapsed = 0; elapsed < 2000 && gMacroStep != 87; elapsed += 5) Step(5);
  ASSERT_EQ(gMacroStep, 87);  // the probe was free: moving toward the workpiece until it touches
  // The probe touches, the move stops, the zero point is taken.
  sim_->positions[2] = -12000;
  sim_->SendEvent(6);
  for (int32_t elapsed = 0; elapsed < 2000 && gMacroStep != 90; elapsed += 5) Step(5);
  sim_->SendEvent(1);  // the stop has ended the move
  for (int32_t elapsed = 0; elapsed < 2000 && MacroRunning(); elapsed += 5) Step(5);
  EXPECT_FALSE(MacroRunning());
  EXPECT_EQ(gParamTable[param::UZ].value, -12000 + gParamTable[param::SURBL].value);
  EXPECT_EQ(gZeroZBeforeProbe, 0);  // only a probing in a job leaves a Z note
  EXPECT_GOLDEN(torvik_test::TestData(golden), sim_->Transcript());
}

TEST_F(MacroGoldenTest, CancelWhileProbingInTheDirectModeStopsTheMachineAndWaitsForStandstill) {
  ConnectReferenced();
  gProbeAvailable = 1;
  const int32_t zeroBefore = gParamTable[param::UZ].value;
  DefineMacro(5, {{45, 0, 0, 0}});
  StartMacro(5);
  for (int32_t elapsed = 0; elapsed < 2000 && gMacroStep != 87; elapsed += 5) Step(5);
  ASSERT_EQ(gMacroStep, 87);  // the probe moves up until it touches
  sim_->ClearLog();
  sim_->movingReplies = 2;  // the long move runs down after the stop
  CancelMacro();
  EXPECT_EQ(sim_->Lines(), std::vector<std::string>{"@B"});
  ASSERT_TRUE(RunUntilMacroEnds(2000));
  EXPECT_EQ(sim_->Lines(), (std::vector<std::string>{"@B", "@X", "@X", "@X"}));
  EXPECT_TRUE(TraceHas("Macro canceled"));
  EXPECT_EQ(gParamTable[param::UZ].value, zeroBefore);  // no zero point from a cancelled probing
  EXPECT_EQ(gMacroStep, 0);
}

TEST_F(MacroGoldenTest, InactiveMacrosEndAtOnce) {
  ConnectReferenced();
  DefineMacro(5, {{1, 1000, 0, 0}});
  SetParameter(param::MAKIA, 1);
  StartMacro(5);
  Step(5);
  EXPECT_FALSE(MacroRunning());
  EXPECT_TRUE(TraceHas("Macro inactive"));
  EXPECT_TRUE(sim_->Lines().empty());
}

TEST_F(MacroGoldenTest, EmptyMacrosOfTheJobEndAtOnceButToolChangeEventsAskTheMode) {
  ConnectReferenced();
  StartMacro(3);
  ASSERT_TRUE(RunUntilMacroEnds(100));
  EXPECT_TRUE(sim_->Lines().empty());
  StartMacro(11);
  ASSERT_TRUE(RunUntilMacroEnds());
  // Standstill before the (empty) list and after it.
  EXPECT_EQ(sim_->Lines(), (std::vector<std::string>{"@M", "@X", "@X"}));
}

// Macro 14 closing the collet shows the tool the changer brings, which the
// tool change knows: the request may be another tool (a release before the
// grab) or a code that is no tool number (31..40 take tool n).
TEST_F(MacroGoldenTest, TheTakeUpMacroShowsTheToolTheChangerBrings) {
  struct Case {
    int32_t request;
    int32_t changeTool;
    int32_t shown;
  };
  const Case cases[] = {{33, 3, 3}, {13, 5, 5}, {43, 2, 2}, {0, 7, 4}};
  ConnectReferenced();
  DefineMacro(14, {{35, 248, 0, 0}});  // the collet closes
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    SetActiveTool(4);
    SetDisplayedTool(0);
    gToolChangeRequest = c.request;
    seams_.modes.changeTool = c.changeTool;
    StartMacro(14);
    ASSERT_TRUE(RunUntilMacroEnds());
    EXPECT_EQ(GetDisplayedTool(), c.shown);
  }
  gToolChangeRequest = 0;
}

// The collet switched by a macro: macro 13 (the put-away) opening it leaves
// the spindle without a tool, so none is shown; the other macros and the
// closing leave the shown tool as it was.
TEST_F(MacroGoldenTest, ThePutAwayMacroOpeningTheColletShowsNoTool) {
  struct Case {
    int32_t macro;
    int32_t opcode;  // 35 on, 36 off
    int32_t shown;
  };
  const Case cases[] = {{13, 36, 0}, {13, 35, 3}, {11, 36, 3}, {15, 36, 3}};
  ConnectReferenced();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "macro " << c.macro << " opcode " << c.opcode);
    DefineMacro(c.macro, {{c.opcode, 248, 0, 0}});  // output 7 of the job: the collet
    SetActiveTool(3);
    SetDisplayedTool(3);
    gToolChangeRequest = 1;  // the change puts the tool in the spindle back
    StartMacro(c.macro);
    ASSERT_TRUE(RunUntilMacroEnds());
    EXPECT_EQ(GetDisplayedTool(), c.shown);
    EXPECT_EQ(gToolClamped, c.opcode == 35 ? 1 : 0);
  }
  gToolChangeRequest = 0;
}

TEST_F(MacroGoldenTest, NoStandstillReplyWithinTopTakesTheLinkOffline) {
  ConnectReferenced();
  DefineMacro(5, {{1, 1000, 0, 0}});
  sim_->silentLines.insert("@X");
  StartMacro(5);
  ASSERT_TRUE(RunUntilMacroEnds(gParamTable[param::TOP].value + 1000));
  EXPECT_TRUE(gOffline);
  // The link goes offline as on any loss: a macro of its own is cancelled.
  EXPECT_TRUE(TraceHas("Macro canceled"));
  // The move may still run: it is stopped before the link goes offline.
  const std::vector<std::string> lines = sim_->Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "@B");
}

TEST_F(MacroGoldenTest, HeldCorrectionKeySendsZStepsWhileTheMacroWaits) {
  ConnectReferenced();
  LoadHpgl(kOnePath);
  SetParameter(param::OLZKORR, 25);
  DefineMacro(3, {{1, 1000, 0, 0}});
  sim_->jobLinesPerTick = 0;
  StartJob();
  for (int32_t elapsed = 0; elapsed < 5000 && gMacroStep != 20; elapsed += 5) JobStep();
  SetJobOverrideKey(3);
  RunJob(400);
  SetJobOverrideKey(10);
  RunJob(300);
  EXPECT_GE(sim_->CountLines("@GZ25"), 2);
  EXPECT_EQ(sim_->CountLines("@GZ0"), 1);
  sim_->jobLinesPerTick = 4;
  ASSERT_TRUE(RunUntilJobEnds());
}

}  // namespace
