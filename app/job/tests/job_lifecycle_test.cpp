// The ways into and out of a job that no golden transcript shows: the
// program pause, repeats, the park move and the Z at the end, and the
// branches of the start: overrides reset, homing before the job, the resume
// key, the tool speeds and the approach to the resume point.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/job_outputs.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "core/seams/main_view.h"
#include "job/model/data_format.h"
#include "job/model/element_builder.h"
#include "job/runner/job_runner.h"
#include "job/runner/runner_state.h"
#include "job/tests/macro_fixture.h"
#include "platform/message_box.h"

namespace {

// Two paths of tool 1, ten elements.
constexpr char kTwoPathsOnOneLine[] = "IN;SP1;PU0,0;PD400,0;PD400,400;PU800,800;PD1200,800;PU0,0;SP0;";
constexpr int32_t kTwoPathsElements = 10;

using JobLifecycleTest = MacroTest;

// A DIN/ISO job with a program halt between two cuts.
void DinJobWithHalt() {
  SelectTool(1);
  PenUp();
  AddAxisMove(10, 10, 0, 0, kAxesXYZ);
  PenDown();
  AddAxisMove(20, 10, 2, 0, kAxesXYZ);
  AddProgramHalt();
  AddAxisMove(30, 10, 2, 0, kAxesXYZ);
  PenUp();
  AddAxisMove(0, 0, 0, 0, kAxesXYZ);
}

// The session log's lines of the job, in order.
std::vector<std::string> JobLogLines(const std::string& log) {
  std::vector<std::string> found;
  for (const char* text : {"Start job", "Cancel job", "End job"}) {
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
      found.push_back(std::to_string(at) + " " + text);
    }
  }
  std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) { return std::stoul(a) < std::stoul(b); });
  for (std::string& line : found) line = line.substr(line.find(' ') + 1);
  return found;
}

// The session log says "End job" when the machine has run the job's last
// line, not when the program sent it: the controller takes a small job at
// once and runs it for a while. A stopped job has not ended so.
TEST_F(JobLifecycleTest, TheSessionLogSaysEndJobWhenTheMachineHasRunTheJob) {
  ConnectReferenced();
  SetParameter(param::LOG, 1);
  sim_->jobLinesPerTick = 1;
  LoadHpgl(kTwoPathsOnOneLine);
  StartJob();
  bool sentAll = false;
  int32_t waitingAtTheEnd = -1;
  for (int32_t elapsed = 0; elapsed < 60000 && JobRunning(); elapsed += 5) {
    JobStep();
    sentAll = sentAll || gJobState == 47;
    if (waitingAtTheEnd < 0 && ReadProgramFile("TORVIK.LOG").find("End job") != std::string::npos) {
      waitingAtTheEnd = sim_->JobLinesWaiting();
    }
  }
  ASSERT_FALSE(JobRunning());
  ASSERT_TRUE(sentAll);
  EXPECT_EQ(waitingAtTheEnd, 0);
  EXPECT_EQ(JobLogLines(ReadProgramFile("TORVIK.LOG")), (std::vector<std::string>{"Start job", "End job"}));

  // Stopped once every line was sent, while the machine still runs them.
  sentAll = false;
  StartJob();
  for (int32_t elapsed = 0; elapsed < 60000 && !sentAll; elapsed += 5) {
    JobStep();
    sentAll = gJobState == 47 && sim_->JobLinesWaiting() > 0;
  }
  ASSERT_TRUE(sentAll);
  CancelJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_EQ(JobLogLines(ReadProgramFile("TORVIK.LOG")),
            (std::vector<std::string>{"Start job", "End job", "Start job", "Cancel job"}));
}

// Cancel in the program pause is a stop, with or without the automatic
// repetition: the job ends once, keeps its resume point and is not repeated.
TEST_F(JobLifecycleTest, CancelInTheProgramPauseStopsTheJob) {
  ConnectReferenced();
  for (const int32_t repeat : {0, 1}) {
    SCOPED_TRACE(repeat);
    sim_->ClearLog();
    SetParameter(param::AW, repeat);
    SetDialogEnabled("wiederholung", true);
    LoadBuiltJob(dfDinIso, DinJobWithHalt);
    boxes_.Clear();
    boxes_.QueueAnswer(platform::MbResult::Cancel);
    StartJob();
    ASSERT_TRUE(RunUntilJobEnds(60000));
    ASSERT_EQ(boxes_.Shown().size(), 1u);  // the pause was not run again
    EXPECT_EQ(boxes_.Shown()[0].text, "Programmpause, weiter mit OK");
    EXPECT_GT(GetJobResumePoint(), 0);
    EXPECT_TRUE(TraceHas("Cancel job"));
    EXPECT_EQ(sim_->CountLines("@B"), 1);  // the motion was stopped
    ClearJobResumePoint();
  }
}

// OK in the program pause goes on with the rest of the job; the box opens
// only once the machine stands.
TEST_F(JobLifecycleTest, OkInTheProgramPauseGoesOnOnceTheMachineStands) {
  ConnectReferenced();
  LoadBuiltJob(dfDinIso, DinJobWithHalt);
  static int32_t waitingWhenShown = -1;
  boxes_.SetWhileOpen([](void* sim) { waitingWhenShown = static_cast<ControllerSim*>(sim)->JobLinesWaiting(); },
                      sim_.get());
  boxes_.QueueAnswer(platform::MbResult::Ok);
  sim_->jobLinesPerTick = 0;  // the cut before the halt is still running
  StartJob();
  ASSERT_TRUE(RunUntilState(742));  // the pause polls the progress meanwhile
  EXPECT_TRUE(boxes_.Shown().empty());
  sim_->jobLinesPerTick = 4;
  ASSERT_TRUE(RunUntilJobEnds(60000));
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(waitingWhenShown, 0);
  EXPECT_EQ(GetJobResumePoint(), 0);  // finished
  EXPECT_EQ(sim_->CountLines("E"), GetJobProgressTotal());
  EXPECT_FALSE(TraceHas("Cancel job"));
}

// The pause's question holds the tick while the operator reads it: the
// machine stands, so nothing is stopped under it (a stop would drop the
// lines the controller holds), and OK goes on with the rest of the job.
JobLifecycleTest* gHeld = nullptr;

TEST_F(JobLifecycleTest, ThePauseQuestionHoldsTheTickWithoutAStop) {
  ConnectReferenced();
  LoadBuiltJob(dfDinIso, DinJobWithHalt);
  throughSystemTick = true;
  gHeld = this;
  static int32_t stopsUnderTheBox = -1;
  boxes_.SetWhileOpen(
      [](void*) {
        for (int32_t open_ms = 0; open_ms < 2000; open_ms += 5) gHeld->JobStep();
        stopsUnderTheBox = gHeld->sim_->CountLines("@B");
      },
      nullptr);
  boxes_.QueueAnswer(platform::MbResult::Ok);
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds(60000));
  boxes_.SetWhileOpen(nullptr, nullptr);
  gHeld = nullptr;
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(stopsUnderTheBox, 0);
  EXPECT_EQ(sim_->CountLines("@B"), 0);
  EXPECT_EQ(GetJobResumePoint(), 0);  // finished
  EXPECT_EQ(sim_->CountLines("E"), GetJobProgressTotal());
  EXPECT_FALSE(TraceHas("Cancel job"));
}

// The pause's question holds the tick with the spindle turning: the hood
// opened under it switches the spindle off at once, before the operator
// answers (neither the hood nor the outputs are left unwatched under the
// box). After the box the hood's abort ends the job: no cut follows.
TEST_F(JobLifecycleTest, AHoodOpenedUnderThePauseQuestionSwitchesTheSpindleOffAtOnce) {
  ConnectReferenced();
  LoadBuiltJob(dfDinIso, DinJobWithHalt);
  throughSystemTick = true;
  gHeld = this;
  static int32_t spindleOffBeforeTheHood = -1;
  static int32_t spindleOffUnderTheBox = -1;
  spindleOffBeforeTheHood = spindleOffUnderTheBox = -1;
  boxes_.SetWhileOpen(
      [](void*) {
        if (spindleOffUnderTheBox >= 0) return;  // the pause's question only
        ControllerSim& sim = *gHeld->sim_;
        const int32_t spindleOffsBefore = sim.CountLines("@Q242,0");
        for (int32_t open_ms = 0; open_ms < 500; open_ms += 5) gHeld->JobStep();
        spindleOffBeforeTheHood = sim.CountLines("@Q242,0") - spindleOffsBefore;
        sim.OpenHood();
        for (int32_t open_ms = 0; open_ms < 500; open_ms += 5) gHeld->JobStep();

        spindleOffUnderTheBox = sim.CountLines("@Q242,0") - spindleOffsBefore;
      },
      nullptr);
  boxes_.QueueAnswer(platform::MbResult::Ok);
  StartJob();
  ASSERT_TRUE(RunUntilState(jsPauseQuestion, 60000));
  const std::size_t linesAtTheBox = sim_->Lines().size();
  ASSERT_TRUE(RunUntilJobEnds(60000));
  boxes_.SetWhileOpen(nullptr, nullptr);
  gHeld = nullptr;
  EXPECT_EQ(spindleOffBeforeTheHood, 0);  // the pause alone keeps it turning
  EXPECT_EQ(spindleOffUnderTheBox, 1);
  EXPECT_EQ(SetOutputBits(-kKeepOnlyCollet, 0, false) & (1 << (kSpindle - 1)), 0);
  for (std::size_t i = linesAtTheBox; i < sim_->Lines().size(); ++i) {
    const std::string& line = sim_->Lines()[i];
    EXPECT_FALSE(line.starts_with("X") || line.starts_with("V1,") || line.starts_with("V2,")) << line;
  }
  EXPECT_GT(GetJobResumePoint(), 0);  // stopped, not finished
}

// The repeat count (PRGW) runs a job once more per count; the automatic
// repetition (AW) only with its check box. SEP parks before every repeat and
// at the end of a finished job.
TEST_F(JobLifecycleTest, RepeatsAndTheParkMove) {
  struct Case {
    int32_t repeatCount, autoRepeat, park;
    int32_t runs;
    std::vector<std::string> parks;
  };
  const Case cases[] = {
      {0, 0, 0, 1, {}},
      {2, 0, 0, 3, {}},
      {2, 0, 1, 3, {"park 0", "park 0", "park 0"}},
      {0, 1, 1, 1, {"park 0"}},  // the check box "wiederholung" is not enabled
  };
  ConnectReferenced();
  LoadHpgl(kTwoPathsOnOneLine);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.repeatCount) + " " + std::to_string(c.autoRepeat) + " " + std::to_string(c.park));
    SetParameter(param::PRGW, c.repeatCount);
    SetParameter(param::AW, c.autoRepeat);
    SetParameter(param::SEP, c.park);
    RecordPushedModes();
    sim_->ClearLog();
    StartJob();
    ASSERT_TRUE(RunUntilJobEnds());
    RunJob(20);  // the park move pushed by the job's end
    EXPECT_EQ(sim_->CountLines("E"), c.runs * kTwoPathsElements);
    EXPECT_EQ(PushedModes(), c.parks);
  }
}

// With AW and its check box the job repeats until it is stopped; a stopped
// job neither repeats nor parks.
TEST_F(JobLifecycleTest, AutomaticRepetitionRunsUntilTheStop) {
  ConnectReferenced();
  LoadHpgl(kTwoPathsOnOneLine);
  SetParameter(param::AW, 1);
  SetParameter(param::SEP, 1);
  SetDialogEnabled("wiederholung", true);
  RecordPushedModes();
  StartJob();
  const int32_t inThirdRun = 2 * kTwoPathsElements + 4;
  for (int32_t elapsed = 0; elapsed < 60000 && sim_->CountLines("E") < inThirdRun; elapsed += 5) JobStep();
  ASSERT_EQ(sim_->CountLines("E"), inThirdRun);
  RunJob(50);
  CancelJob();
  ASSERT_TRUE(RunUntilJobEnds());
  RunJob(20);
  EXPECT_EQ(PushedModes(), (std::vector<std::string>{"park 0", "park 0"}));
  EXPECT_GT(GetJobResumePoint(), 0);
}

// The lines of the job end between "@M2" and "D0": the lift to the safe
// height, or nothing.
std::vector<std::string> EndLift(const std::vector<std::string>& lines) {
  auto end = std::find(lines.begin(), lines.end(), "@@");
  if (end == lines.end() || end + 1 == lines.end()) return {"no end"};
  auto spindleOff = std::find(end + 2, lines.end(), "D0");
  return {end + 2, spindleOff};
}

// LVZ keeps Z where it is at the end; NOZD lifts only a tool below the safe
// height (Z grows downwards), at the end and at the start of the stream.
// With the protective hood open the job makes no lift of its own.
TEST_F(JobLifecycleTest, TheZAtTheStartAndTheEnd) {
  struct Case {
    int32_t keepZ, noLift, machineZ;
    bool liftedAtEnd;
    bool hood = false;
  };
  const Case cases[] = {
      {0, 0, 0, true},  {1, 0, 5000, false}, {0, 1, 0, false},
      {0, 1, -3000, false}, {0, 1, 5000, true}, {0, 0, 5000, false, true},
  };
  ConnectReferenced();
  LoadHpgl(kTwoPathsOnOneLine);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.keepZ) + " " + std::to_string(c.noLift) + " " + std::to_string(c.machineZ));
    SetParameter(param::LVZ, c.keepZ);
    SetParameter(param::NOZD, c.noLift);
    sim_->ClearLog();
    StartJob();
    ASSERT_TRUE(RunUntilState(jsJobEnd));
    sim_->positions[2] = c.machineZ;  // where the read-back finds Z
    gHoodOpen = c.hood ? 1 : 0;
    ASSERT_TRUE(RunUntilJobEnds());
    gHoodOpen = 0;
    EXPECT_EQ(EndLift(sim_->Lines()), c.liftedAtEnd ? std::vector<std::string>{"V3,Z0"} : std::vector<std::string>{});
  }
  // The stream starts with the lift to the safe height unless NOZD finds the tool above it.
  for (const int32_t noLift : {0, 1}) {
    SetParameter(param::NOZD, noLift);
    sim_->ClearLog();
    StartJob();
    ASSERT_TRUE(RunUntilJobEnds());
    const std::vector<std::string>& lines = sim_->Lines();
    const auto start = std::find(lines.begin(), lines.end(), "C10");
    ASSERT_NE(start, lines.end());
    EXPECT_EQ(*(start + 1) == "V3,Z0", noLift == 0) << noLift;
  }
}

// OVRRESET 2 resets the overrides at the first start after a file was
// loaded, 3 at every start, 0 and 1 never.
TEST_F(JobLifecycleTest, OverridesAreResetByOvrReset) {
  ConnectReferenced();
  LoadHpgl(kTwoPathsOnOneLine);
  for (const int32_t reset : {0, 1, 2, 3}) {
    SCOPED_TRACE(reset);
    SetParameter(param::OVRRESET, reset);
    MarkNewJobLoaded();  // as loading a file does
    std::vector<int32_t> resets;
    for (int32_t start = 0; start < 2; ++start) {
      gFeedOverride = 120;
      sim_->ClearLog();
      StartJob();
      ASSERT_TRUE(RunUntilJobEnds());
      resets.push_back(sim_->CountLines("@O0") + sim_->CountLines("@C0"));
    }
    const std::vector<int32_t> expected = reset == 3 ? std::vector{2, 2} : (reset == 2 ? std::vector{2, 0} : std::vector{0, 0});
    EXPECT_EQ(resets, expected);
    EXPECT_EQ(gFeedOverride, reset == 3 ? 100 : 120);  // after the second start
  }
}

// REFJOB homes before a fresh start on a machine with reference switches,
// but not before a start-from or a resume, which go on from where the
// machine stands.
TEST_F(JobLifecycleTest, HomingBeforeTheJob) {
  struct Case {
    int32_t refJob;
    uint8_t switches;
    int32_t startMode, resumeElement;
    bool homed;
  };
  const Case cases[] = {
      {1, 1, 0, 0, true}, {0, 1, 0, 0, false}, {1, 0, 0, 0, false}, {1, 1, 1, 0, false}, {1, 1, 0, 4, false},
  };
  ConnectReferenced();
  LoadHpgl(kTwoPathsOnOneLine);
  SetParameter(param::RESUME, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.refJob) + " " + std::to_string(c.switches) + " " + std::to_string(c.startMode) +
                 " " + std::to_string(c.resumeElement));
    SetParameter(param::REFJOB, c.refJob);
    gHasReferenceSwitches = c.switches;
    gJobStartMode = c.startMode;
    gJobStartValue = 50;
    gJobResumeElement = c.resumeElement;
    RecordPushedModes();
    StartJob();
    ASSERT_TRUE(RunUntilState(jsStartChoice));
    EXPECT_EQ(PushedModes(), c.homed ? std::vector<std::string>{"homing"} : std::vector<std::string>{});
    CancelJob();
    ASSERT_TRUE(RunUntilJobEnds());
  }
}

// A resume or restart key pressed on the keypad while the set-up lines go
// out answers the resume question before it is asked.
TEST_F(JobLifecycleTest, AKeyDuringTheSetUpAnswersTheResumeQuestion) {
  struct Case {
    int32_t key;
    bool resumed;
  };
  ConnectReferenced();
  LoadHpgl(kTwoPathsOnOneLine);
  SetParameter(param::RESUME, 1);
  for (const Case& c : {Case{554, true}, Case{810, true}, Case{552, false}, Case{808, false}}) {
    SCOPED_TRACE(c.key);
    gJobResumeElement = 4;
    sim_->ClearLog();
    StartJob();
    ASSERT_TRUE(RunUntilState(jsSetupSend));
    UngetKey(c.key);
    HandleJobKeys();  // the main window's key timer
    ASSERT_TRUE(RunUntilJobEnds());
    EXPECT_EQ(sim_->CountLines("@N3"), c.resumed ? 1 : 0);
    EXPECT_EQ(TraceHas(c.resumed ? "Resume job" : "Restart job"), true);
  }
}

// The set-up sends the speeds of the tools the job uses, and always those of tool 1.
TEST_F(JobLifecycleTest, ToolOneSpeedsAreAlwaysSent) {
  ConnectReferenced();
  LoadHpgl("IN;SP2;PU0,0;PD400,0;PU0,0;");
  SetParameter(param::WW, 1);
  StartJob();
  ASSERT_TRUE(RunUntilJobEndsClosingMessages());
  for (const char* line : {"#G11,", "#E21,", "#G31,", "#G12,", "#E22,", "#G32,"}) {
    EXPECT_EQ(sim_->CountLines(line), 1) << line;
  }
  EXPECT_EQ(sim_->CountLines("#G13,"), 0);
}

// The resume approaches the saved X, Y with the axis that moves farther leading.
TEST_F(JobLifecycleTest, TheResumeApproachLeadsWithTheLongerAxis) {
  struct Case {
    int32_t machineX, machineY;
    const char* approach;
  };
  const Case cases[] = {{50000, 31000, "V1,X20000,Y30000"}, {21000, 0, "V2,X20000,Y30000"}};
  ConnectReferenced();
  LoadHpgl(kTwoPathsOnOneLine);
  SetParameter(param::RESUME, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.approach);
    gJobResumeElement = 4;
    gRunner.resumeRecord = {20000, 30000, 0, 0, 1, 0, 0};
    sim_->positions[0] = gMachinePos[0] = c.machineX;
    sim_->positions[1] = gMachinePos[1] = c.machineY;
    sim_->ClearLog();
    StartJob();
    ASSERT_TRUE(RunUntilState(jsStartChoice));
    RequestJobResume();
    ASSERT_TRUE(RunUntilJobEnds());
    EXPECT_EQ(sim_->CountLines(c.approach), 1);
  }
}

}  // namespace
