// The job's ways out of the normal road against the simulated controller:
// the spindle before every lowering, the hood and a stop during a tool
// change, a large file whose rest cannot be read while the job runs, and the
// resume approach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/program/dispatcher.h"
#include "job/load/job_loader.h"
#include "job/model/data_format.h"
#include "job/model/element_builder.h"
#include "job/runner/job_runner.h"
#include "job/runner/runner_state.h"
#include "job/tests/macro_fixture.h"
#include "job/tests/sent_lines.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

// Slot t of the changer at X 100000 + 10000 t, Y 150000, Z 30000.
void SetUpChanger() {
  gToolChangerPresent = 1;
  for (int32_t tool = 1; tool <= 2; ++tool) {
    gParamTable[param::WWX1 + tool - 1].value = 100000 + 10000 * tool;
    gParamTable[param::WWY1 + tool - 1].value = 150000;
    gParamTable[param::WWZ1 + tool - 1].value = 30000;
  }
}

using JobFaultTest = MacroTest;

// ---------------------------------------------------------------------------
// The spindle before every lowering

struct TSpindleCase {
  const char* golden;  // nullptr: no transcript kept
  int32_t ww;
  bool changer;
};

void PrintTo(const TSpindleCase& c, std::ostream* out) { *out << "WW " << c.ww << (c.changer ? " changer" : ""); }

class SpindleBeforeLoweringTest : public JobRunnerTest, public ::testing::WithParamInterface<TSpindleCase> {};

// The job's one tool is already in the spindle at its second run: no change
// starts the spindle then. It runs, at the tool's speed, before the tool goes
// down, in every mode, at the first run (nothing in the spindle) and at the
// second.
TEST_P(SpindleBeforeLoweringTest, TheSecondRunOfAJobWithTheToolInTheSpindleCutsWithItRunning) {
  const TSpindleCase& c = GetParam();
  ConnectReferenced();
  LoadHpgl("IN;SP1;PU0,0;PD400,0;PD400,200;PU0,0;");
  SetParameter(param::WW, c.ww);
  SetParameter(param::PX, 200000);
  SetParameter(param::PY, 5000);
  if (c.changer) SetUpChanger();
  SetDisplayedTool(0);
  for (int32_t run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    StartJob();
    ASSERT_TRUE(RunUntilJobEndsClosingMessages());
    EXPECT_EQ(GetDisplayedTool(), 1);
  }
  EXPECT_EQ(CutsWithTheSpindleOff(sim_->Lines()), std::vector<std::string>{});
  EXPECT_EQ(CountStartingWith(sim_->Lines(), "V11,Z"), 2);  // both runs cut
  if (c.golden != nullptr) {
    EXPECT_GOLDEN(torvik_test::TestData(c.golden), sim_->Transcript());
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryToolChangeMode, SpindleBeforeLoweringTest,
    ::testing::Values(TSpindleCase{"golden/second_run_ww1.txt", 1, false},
                      TSpindleCase{"golden/second_run_ww2.txt", 2, false},
                      TSpindleCase{"golden/second_run_ww4_changer.txt", 4, true}, TSpindleCase{nullptr, 4, false},
                      TSpindleCase{nullptr, 3, false}, TSpindleCase{nullptr, 0, false}));

// A restart takes the saved tool as the one in the spindle, as a fresh start does.
TEST_F(JobFaultTest, ARestartWithTheSavedToolInTheSpindleCutsWithItRunning) {
  ConnectReferenced();
  LoadHpgl("IN;SP1;PU0,0;PD400,0;PD400,200;PU0,0;");
  SetParameter(param::WW, 1);
  SetParameter(param::RESUME, 1);
  gJobResumeElement = 3;
  gRunner.resumeRecord = {10000, 0, 1000, 0, 1, 0, 0};
  SetDisplayedTool(1);
  StartJob();
  ASSERT_TRUE(RunUntilState(jsStartChoice));
  RequestJobRestart();
  ASSERT_TRUE(RunUntilJobEndsClosingMessages());
  EXPECT_EQ(CountStartingWith(sim_->Lines(), "V11,Z"), 1);
  EXPECT_EQ(CutsWithTheSpindleOff(sim_->Lines()), std::vector<std::string>{});
}


// ---------------------------------------------------------------------------
// A stop and the hood during a tool change

// Tool 1 is in the spindle; the job changes to tool 2.
constexpr char kChangeToToolTwo[] = "IN;SP1;PU0,0;PD400,0;PU0,0;SP2;PU800,0;PD800,400;PU0,0;";

// The lines sent from index `from` on.
std::vector<std::string> LinesFrom(const std::vector<std::string>& lines, std::size_t from) {
  return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())), lines.end());
}

// A stop during the manual change leaves shown the tool the spindle holds,
// whose length the next job and the resume take: the old one until the
// operator confirms the change, the new one after. An override request
// sent while the machine goes to the change stands for that state.
TEST_F(JobFaultTest, AStopDuringTheManualChangeShowsTheToolInTheSpindle) {
  struct Case {
    const char* name;
    bool confirmed;     // the operator has closed the message with OK
    bool override;      // an override request is pending at the stop
    int32_t stopAt;
    int32_t spindleTool;
  };
  const Case cases[] = {
      {"the change decided, nothing moved yet", false, false, 400, 1},
      {"going to the change", false, false, 401, 1},
      {"an override while going to the change", false, true, 701, 1},
      {"coming back from the change", true, false, 408, 2},
      {"an override while coming back", true, true, 701, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectReferenced();
    LoadHpgl(kChangeToToolTwo);
    SetParameter(param::WW, 1);
    SetDisplayedTool(1);
    StartJob();
    if (c.confirmed) {
      ASSERT_TRUE(RunUntilState(403));
      while (!JobWindowsLog().MessageShown()) JobStep();
      JobWindowsLog().OperatorClosesMessage(1);
      ASSERT_TRUE(RunUntilState(408));
    } else {
      ASSERT_TRUE(RunUntilState(c.stopAt == 400 ? 400 : 401));
    }
    if (c.override) {
      SetJobOverrideKey(1);
      ASSERT_TRUE(RunUntilState(701));
    }
    ASSERT_EQ(gJobState, c.stopAt);
    CancelJob();
    ASSERT_TRUE(RunUntilJobEnds());
    EXPECT_EQ(GetDisplayedTool(), c.spindleTool);
    EXPECT_EQ(gRunner.resumeRecord.tool, c.spindleTool);
    EXPECT_NE(gJobResumeElement, 0);
    gJobResumeElement = 0;
    gFeedOverride = 100;
  }
}

class ManualChangeStopTest : public JobFaultTest {
 protected:
  // Tool 1 in the spindle, a job that changes to tool 2 by hand (a resume
  // point kept) stopped on its way to the change.
  void StopOnTheWayToTheManualChange() {
    ConnectReferenced();
    LoadHpgl(kChangeToToolTwo);
    SetParameter(param::WW, 1);
    SetParameter(param::RESUME, 1);
    SetDisplayedTool(1);
    StartJob();
    ASSERT_TRUE(RunUntilState(402));
    CancelJob();
  }
};

// A job stopped on its way to the manual change and resumed goes on with the
// new tool, which the spindle does not hold yet: stopped again before the
// resume's change began, the tool shown stays the old one.
TEST_F(ManualChangeStopTest, AStopBeforeTheResumesChangeShowsTheToolInTheSpindle) {
  ASSERT_NO_FATAL_FAILURE(StopOnTheWayToTheManualChange());
  ASSERT_TRUE(RunUntilJobEnds());
  ASSERT_EQ(GetDisplayedTool(), 1);
  StartJob();
  ASSERT_TRUE(RunUntilState(jsStartChoice));
  RequestJobResume();
  ASSERT_TRUE(RunUntilState(jsResumeToolChange));
  ASSERT_EQ(gRunner.resumeTool, 2);
  CancelJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_EQ(GetDisplayedTool(), 1);
  EXPECT_EQ(gRunner.resumeRecord.tool, 1);
}

// A controller error after the stop showed the tool, during the stop's own
// lift, or while the resume question waits with nothing sent, leaves the
// tool shown as it is: the spindle holds the old tool, the job's element the
// new one.
TEST_F(ManualChangeStopTest, AControllerErrorAfterTheStopLeavesTheToolShown) {
  constexpr int32_t kLimitSwitchError = 233;
  for (const bool atTheQuestion : {false, true}) {
    SCOPED_TRACE(atTheQuestion ? "at the resume question" : "in the stop's lift");
    gJobResumeElement = 0;
    ASSERT_NO_FATAL_FAILURE(StopOnTheWayToTheManualChange());
    if (atTheQuestion) {
      ASSERT_TRUE(RunUntilJobEnds());
      StartJob();
      ASSERT_TRUE(RunUntilState(jsStartChoice));
    } else {
      ASSERT_TRUE(RunUntilState(44));
    }
    ASSERT_EQ(gActiveTool, 2);
    gControllerError = kLimitSwitchError;
    TakeJobControllerError();
    ASSERT_TRUE(RunUntilJobEnds());
    EXPECT_EQ(GetDisplayedTool(), 1);
  }
}

// With the changer the same holds: the old tool on the way to its slot, no
// tool between its put-away and the new one's take-up (the next job must
// not take the old tool's length, nor put it back into an occupied slot),
// the new one once it is taken up.
TEST_F(JobFaultTest, AStopDuringTheChangersChangeShowsTheToolInTheSpindle) {
  struct Case {
    const char* name;
    int32_t stopAt;
    int32_t spindleTool;
  };
  const Case cases[] = {
      {"on the way to the old tool's slot", 651, 1},
      {"on the way to the new tool's slot", 657, 0},
      {"at the new tool's slot", 660, 0},
      {"on the way back", 664, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectReferenced();
    LoadHpgl(kChangeToToolTwo);
    SetParameter(param::WW, 4);
    SetUpChanger();
    SetDisplayedTool(1);
    StartJob();
    ASSERT_TRUE(RunUntilState(c.stopAt));
    CancelJob();
    ASSERT_TRUE(RunUntilJobEnds());
    EXPECT_EQ(GetDisplayedTool(), c.spindleTool);
    EXPECT_EQ(gRunner.resumeRecord.tool, c.spindleTool);
    gJobResumeElement = 0;
  }
}

// Lets the measuring of a new tool (psToolChange on top of the job) end
// only when the test says so.
bool gMeasuringMayEnd = false;

struct THoodCase {
  const char* name;
  int32_t ww;
  bool changer;
  bool measures;        // LAUTOMESS with a tool sensor: psToolChange on top
  int32_t state;        // the job's state while a state on top runs
  int32_t onTop;        // that state: the read-back command or the measuring
};

void PrintTo(const THoodCase& c, std::ostream* out) { *out << c.name; }

class HoodAfterToolChangeTest : public JobFaultTest, public ::testing::WithParamInterface<THoodCase> {};

// The hood opens while a command or the measuring runs on top of the job
// after a change: their own hood handling does not stop the job. The job
// does not go on with the hood open: it stops, cuts nothing more and does
// not switch the spindle on.
TEST_P(HoodAfterToolChangeTest, TheJobStopsInsteadOfGoingOnWithTheHoodOpen) {
  const THoodCase& c = GetParam();
  ConnectReferenced();
  LoadHpgl(kChangeToToolTwo);
  SetParameter(param::WW, c.ww);
  SetParameter(param::NOMB, 1);
  if (c.changer) SetUpChanger();
  if (c.measures) {
    SetParameter(param::LAUTOMESS, 1);
    SetParameter(param::WLENA, 0);
    gToolSensorAvailable = 1;
    gMeasuringMayEnd = false;
    RegisterStateStep(psToolChange, [] {
      if (gMeasuringMayEnd) StateStackOp(soPop);
    });
  }
  SetDisplayedTool(1);
  StartJob();
  for (int32_t elapsed = 0; elapsed < 60000 && !(gJobState == c.state && gProgramState == c.onTop); elapsed += 5) {
    JobStep();
    if (JobWindowsLog().MessageShown() && JobWindowsLog().ToolChangeMessageResult() == 0) {
      JobWindowsLog().OperatorClosesMessage(1);
    }
  }
  ASSERT_EQ(gJobState, c.state);
  ASSERT_EQ(gProgramState, c.onTop);
  const std::size_t opened = sim_->Lines().size();
  sim_->SendEvent(8);
  RunJob(50);
  gMeasuringMayEnd = true;
  ASSERT_TRUE(RunUntilJobEnds());
  const std::vector<std::string> after = LinesFrom(sim_->Lines(), opened);
  EXPECT_EQ(CountStartingWith(after, "@B"), 1);
  EXPECT_EQ(std::count_if(after.begin(), after.end(), LowersOrCuts), 0);
  EXPECT_EQ(std::count_if(after.begin(), after.end(), StartsTheSpindle), 0);
  EXPECT_NE(gJobResumeElement, 0);   // a stop: it can resume
  EXPECT_EQ(GetDisplayedTool(), 2);
  RegisterStateStep(psToolChange, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    AfterEveryChange, HoodAfterToolChangeTest,
    ::testing::Values(THoodCase{"manual change, read-back", 1, false, false, 410, psCommand},
                      THoodCase{"manual change, measuring", 1, false, true, 407, psToolChange},
                      THoodCase{"changer, read-back", 4, true, false, 666, psCommand},
                      THoodCase{"changer, measuring", 4, true, true, 663, psToolChange}));

// ---------------------------------------------------------------------------
// A large file whose rest cannot be read while the job runs

struct TCutShortCase {
  const char* name;
  int32_t format;
  const char* file;
  std::string text;      // about 4000 moves, then the unreadable line, then more
  const char* message;   // the reader's message naming the line
  const char* lastSent;  // the last move before that line, as sent
  const char* neverSent; // a coordinate only the moves after it have
  const char* nextCopy;  // that last move in the second copy (NUDIFFX 50 mm)
};

std::string LargeDin() {
  std::string text = "G0 X0 Y0 Z0\nG1 Z1\n";
  for (int32_t k = 0; k < 4000; ++k) text += "G1 X" + std::to_string(k % 7) + " Y" + std::to_string(k % 5) + "\n";
  return text + "G1 X8.888 Y8\nG1 X#1\nG1 X9.999 Y9\nG0 Z0\n";
}

std::string LargeHpgl() {
  std::string text = "IN;SP1;PU0,0;PD;\n";
  for (int32_t k = 0; k < 4000; ++k) text += "PA" + std::to_string(k % 7) + "," + std::to_string(k % 5) + ";\n";
  return text + "PA222,8;\nPA10,10,20;\nPA333,9;\nPU0,0;\n";
}

class CutShortTest : public JobFaultTest, public ::testing::WithParamInterface<TCutShortCase> {};

void PrintTo(const TCutShortCase& c, std::ostream* out) { *out << c.name; }

// The load stopped at GUPD2 and the stream converts the rest while the job
// runs, up to a line that cannot be read. The machine runs what was sent up
// to there, then the job ends as stopped: no further copy, no job-end
// output, the resume point kept; the reader's message names the line.
TEST_P(CutShortTest, TheJobStopsAtTheUnreadableLine) {
  const TCutShortCase& c = GetParam();
  ConnectReferenced();
  sim_->jobLinesPerTick = 40;
  SetParameter(param::SKLF, 1);
  SetParameter(param::GUPD1, 100);
  SetParameter(param::GUPD2, 200);
  SetParameter(param::NUANZX, 2);
  SetParameter(param::NUDIFFX, 50000);
  SetParameter(param::SP, c.format);
  const std::string path = programDir_ + c.file;
  std::ofstream(path, std::ios::binary) << c.text;
  gJobFile = path;
  StateStackOp(soSet, psFileLoaded);
  gLoadSubState = 0;
  LoadConvertStep();
  LoadConvertStep();
  ASSERT_EQ(gLargeFileLevel, 2);
  ASSERT_TRUE(boxes_.Shown().empty());

  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, c.message);
  const std::vector<std::string>& lines = sim_->Lines();
  auto sent = [&lines](const char* text) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_EQ(sent(c.lastSent), 1);
  EXPECT_EQ(sent(c.neverSent), 0);
  EXPECT_EQ(sent(c.nextCopy), 0);
  for (const std::string& line : lines) {
    if (line.size() == 3 && line[0] == 'A') {
      EXPECT_EQ(std::strtoul(line.c_str() + 1, nullptr, 16) & 0x20u, 0u) << line;  // the job-end output
    }
  }
  EXPECT_GT(gJobResumeElement, 4000);
  EXPECT_EQ(sim_->elementCounter, gJobResumeElement);  // everything sent has run
  EXPECT_EQ(GetJobResumePoint(), gJobResumeElement);
}

INSTANTIATE_TEST_SUITE_P(
    DinAndHpgl, CutShortTest,
    ::testing::Values(TCutShortCase{"DIN/ISO", dfDinIso, "large.cnc", LargeDin(), "DIN-Syntaxfehler : G1 X#1",
                                    "X8888,Y8000", "9999", "X58888"},
                      TCutShortCase{"HPGL", dfHpgl, "large.plt", LargeHpgl(), "HPGL-Syntaxfehler : PA",
                                    "X5550,Y200", "8325", "X55550"}));

// ---------------------------------------------------------------------------
// The resume approach and the start position

// Tool 1 cuts 30 mm along X, then 5 mm along Y: no point has X = Y but the origin.
constexpr char kLongAlongX[] = "IN;SP1;PU0,0;PD1200,0;PD1200,200;PD0,200;PU0,0;";

// The lines of the resume approach: after the element counter is set up to
// the XY rapid to the resume point, that rapid included.
std::vector<std::string> ApproachLines(const std::vector<std::string>& lines, int32_t resumeElement) {
  const std::string counter = "@N" + std::to_string(resumeElement - 1);
  auto line = std::find(lines.begin(), lines.end(), counter);
  std::vector<std::string> approach;
  if (line == lines.end()) return approach;
  while (++line != lines.end()) {
    approach.push_back(*line);
    if (line->starts_with("V1,X") || line->starts_with("V2,X")) break;
  }
  return approach;
}

// Before the resume moves to its point in X and Y, the tool goes up to the
// safe height (Z 0 here) when it stands lower, and to where it stands when it
// is higher; with LVZ it stays where it was saved.
TEST_F(JobFaultTest, TheResumeLiftsBeforeItMovesToItsPoint) {
  struct Case {
    int32_t machineZ;
    int32_t lvz;
    int32_t savedZ;
    std::vector<std::string> zLines;
  };
  const Case cases[] = {
      {3000, 0, 3000, {"V3,Z0"}},    // below the safe height: up first
      {3000, 1, 1000, {"V3,Z0"}},    // LVZ, but moved since the stop
      {3000, 1, 3000, {}},           // LVZ where it was saved: Z stays
      {-2000, 0, 1000, {"V3,Z-2000"}},  // above the safe height: no lower
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machineZ * 10 + c.lvz);
    ConnectReferenced();
    LoadHpgl(kLongAlongX);
    SetParameter(param::RESUME, 1);
    SetParameter(param::LVZ, c.lvz);
    sim_->positions[2] = gMachinePos[2] = c.machineZ;
    gJobResumeElement = 3;
    gRunner.resumeRecord = {15000, 0, c.savedZ, 0, 1, 0, 0};
    StartJob();
    ASSERT_TRUE(RunUntilState(jsStartChoice));
    RequestJobResume();
    ASSERT_TRUE(RunUntilJobEnds());
    const std::vector<std::string> approach = ApproachLines(sim_->Lines(), 3);
    ASSERT_FALSE(approach.empty());
    EXPECT_EQ(approach.back(), "V1,X15000,Y0");
    EXPECT_EQ(LinesStartingWith(approach, "V3,Z"), c.zLines);
  }
}

// A job stopped where X and Y differ resumes at that X and Y: the saved
// point, and the point a start-from walked to.
TEST_F(JobFaultTest, TheResumeGoesBackToTheSavedXAndY) {
  ConnectReferenced();
  LoadHpgl(kLongAlongX);
  SetParameter(param::RESUME, 1);
  sim_->jobLinesPerTick = 1;
  StartJob();
  while (JobRunning() && sim_->elementCounter < 4) JobStep();
  CancelJob();
  ASSERT_TRUE(RunUntilJobEnds());
  const int32_t stoppedAt = gJobResumeElement;
  const TJobResumeRecord saved = gRunner.resumeRecord;
  EXPECT_EQ(saved.x, sim_->positions[0]);
  EXPECT_EQ(saved.y, sim_->positions[1]);
  ASSERT_NE(saved.x, saved.y);

  sim_->positions[0] = gMachinePos[0] = 0;
  sim_->positions[1] = gMachinePos[1] = 0;
  StartJob();
  ASSERT_TRUE(RunUntilState(jsStartChoice));
  RequestJobResume();
  ASSERT_TRUE(RunUntilJobEnds());
  const std::vector<std::string> approach = ApproachLines(sim_->Lines(), stoppedAt);
  ASSERT_FALSE(approach.empty());
  EXPECT_EQ(approach.back().substr(2), ",X" + std::to_string(saved.x) + ",Y" + std::to_string(saved.y));

  // Start from 75 %: the point where the walk stopped, the corner where the
// path turns back along X.
  sim_->ClearLog();
  gJobStartMode = 1;
  gJobStartValue = 75;
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  const auto rapid = std::find_if(sim_->Lines().begin(), sim_->Lines().end(), [](const std::string& l) {
    return l.starts_with("V1,X") || l.starts_with("V2,X");
  });
  ASSERT_NE(rapid, sim_->Lines().end());
  EXPECT_EQ(rapid->substr(2), ",X30000,Y5000");
}

// A DIN/ISO job whose first move names no Z: the walk starts at the machine's
// Z, so that move keeps the tool where it stands instead of driving it to the
// zero point's height while it moves in X and Y.
TEST_F(JobFaultTest, AFirstMoveWithoutZKeepsTheMachinesZ) {
  ConnectReferenced();
  SetParameter(param::UZ, 10000);  // the zero point 10 mm below the machine's Z
  sim_->positions[2] = gMachinePos[2] = 3000;
  LoadBuiltJob(dfDinIso, [] {
    BuildCutAfterAMoveWithoutZ();
    AddAxisMove(9000, 7000, -2000, 0, kAxesXYZ);
  });
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  const auto rapid = std::find_if(sim_->Lines().begin(), sim_->Lines().end(),
                                  [](const std::string& l) { return l.starts_with("V1,") || l.starts_with("V2,"); });
  ASSERT_NE(rapid, sim_->Lines().end());
  EXPECT_TRUE(rapid->ends_with(",Z3000")) << *rapid;
}

}  // namespace
