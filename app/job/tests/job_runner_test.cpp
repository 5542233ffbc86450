// The job runner's services and the paths of a job that the golden
// transcripts do not show: the vector feed, the output byte, the progress,
// the source-line table, resume and start-from edges, the override time-out,
// the stop request, the keypad, the offline simulation and dropped elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "core/params/key_files.h"
#include "core/params/registry_settings.h"
#include "core/seams/main_view.h"
#include "job/load/conversion.h"
#include "job/load/job_stream.h"
#include "job/model/conversion_state.h"
#include "job/model/data_format.h"
#include "job/model/element_builder.h"
#include "job/model/element_pool.h"
#include "job/model/packed_arcs.h"
#include "job/runner/job_runner.h"
#include "job/runner/source_line_table.h"
#include "job/tests/runner_fixture.h"
#include "job/runner/runner_state.h"
#include "job/runner/shared_steps.h"

namespace {


class JobRunnerServiceTest : public JobRunnerTest {
 protected:
  bool Sent(const std::string& line) const {
    const std::vector<std::string>& lines = sim_->Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // The "@N n" lines that set the controller's element counter (n above 0).
  int32_t CounterSettings() const {
    return static_cast<int32_t>(std::count_if(sim_->Lines().begin(), sim_->Lines().end(), [](const std::string& l) {
      return l.size() > 2 && l.starts_with("@N") && l != "@N0";
    }));
  }
};

TEST_F(JobRunnerServiceTest, VectorFeedKeepsEveryAxisWithinItsMaximum) {
  struct Case {
    int32_t d[3], max[3], feed[3];
    int32_t expected;
  };
  const Case cases[] = {
      {{1000, 500, 0}, {100, 50, 10}, {80, 0, 0}, 80},    // Y needs 40 of its 50
      {{1000, 800, 0}, {100, 30, 10}, {100, 0, 0}, 37},   // Y limits: 1000 * 30 / 800
      {{1000, 0, 500}, {100, 30, 10}, {100, 0, 0}, 20},   // Z limits
      {{300, 1000, 0}, {20, 100, 10}, {0, 90, 0}, 66},    // Y dominant, X limits
      {{100, 200, 400}, {1, 10, 80}, {0, 0, 80}, 4},      // Z dominant: Y lowers it to 20, then X to 4
      {{-1000, -800, 0}, {100, 30, 10}, {100, 0, 0}, 37}, // distances count by their size
      // Products beyond 32 bits: 1999999999 * 2000000000 needs 64.
      {{2000000000, 1999999999, 0}, {2000000000, 1000, 0}, {2000000000, 0, 0}, 1000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LimitVectorFeed(c.d[0], c.d[1], c.d[2], c.max[0], c.max[1], c.max[2], c.feed[0], c.feed[1], c.feed[2]),
              c.expected)
        << c.d[0] << "," << c.d[1] << "," << c.d[2];
  }
  gRunner.feedSent = 1234;  // no distance: the feed sent last
  EXPECT_EQ(LimitVectorFeed(0, 0, 0, 1, 1, 1, 5, 5, 5), 1234);
}

TEST_F(JobRunnerServiceTest, OutputByteCodesAndTheLinesTheySend) {
  ConnectReferenced();
  struct Case {
    int32_t igsig, szdz, before, code;
    bool send;
    int32_t after;
    const char* line;  // nullptr: nothing sent
  };
  const Case cases[] = {
      {0, 0, 0x00, 1, true, 0x01, "A01"},     {0, 0, 0x01, 1, true, 0x01, nullptr},  // unchanged: not sent
      {0, 0, 0x13, -1, true, 0x12, "A12"},    {0, 0, 0x13, -5, false, 0x03, nullptr},
      {0, 0, 0x00, 8, true, 0x80, "A80"},     {0, 0, 0xFF, 0, true, 0x00, "A00"},
      {0, 0, 0xFF, 1000, true, 0x40, "A40"},  {0, 0, 0x12, 999, true, 0x12, nullptr},
      {0, 0, 0x00, 9, true, 0x00, nullptr},   {0, 0, 0x00, 7, true, 0x40, "A40"},    // collet closed
      {0, 1, 0x40, 7, true, 0x00, "A00"},     {0, 1, 0x00, -7, true, 0x40, "A40"},   // SZDZ inverts its sense
      {1, 0, 0x12, 0, true, 0x12, nullptr},   {1, 0, 0x12, 3, true, 0x12, nullptr},  // IGSIG: never changed
  };
  for (const Case& c : cases) {
    SetParameter(param::IGSIG, c.igsig);
    SetParameter(param::SZDZ, c.szdz);
    gRunner.outputByte = static_cast<uint8_t>(c.before);
    sim_->ClearLog();
    EXPECT_EQ(SetOutputBits(c.code, 0, c.send), c.after) << c.code;
    EXPECT_EQ(sim_->Lines(), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{}) << c.code;
  }
  SetParameter(param::IGSIG, 0);
  SetParameter(param::SZDZ, 0);
  SetOutputBits(7, 0, false);
  EXPECT_EQ(gToolClamped, 1);
  SetOutputBits(-7, 0, false);
  EXPECT_EQ(gToolClamped, 0);
}

TEST_F(JobRunnerServiceTest, ProgressIsAtMost99AndZeroWithoutElements) {
  struct Case {
    int32_t total, reported;
    const char* shown;
  };
  const Case cases[] = {{10, 5, "50%"}, {10, 20, "99%"}, {0, 7, "0%"}, {10, -3, "0%"}, {3, 3, "99%"}};
  for (const Case& c : cases) {
    gRunner.jobTotal = c.total;
    gReportedElement = c.reported;
    ShowProgress();
    EXPECT_EQ(JobWindowsLog().DialogText("Label2"), c.shown) << c.total << " " << c.reported;
  }
}

TEST_F(JobRunnerServiceTest, SourceLinesOnlyForRecordedElements) {
  SetParameter(param::NCFENSTER, 1);
  LoadHpgl(kTwoPaths);
  const int32_t count = FindStartElement(-1, 1, false);
  ASSERT_EQ(count, 10);
  struct Case {
    int32_t element, line;
  };
  const Case cases[] = {{1, 3},  {2, 4}, {10, 8}, {11, 1}, {0, 1}, {-1, 1}, {199999, 1}, {200000, 1},
                        {INT32_MAX, 1}, {INT32_MIN, 1}};
  for (const Case& c : cases) EXPECT_EQ(GetElementSourceLine(c.element), c.line) << c.element;
}

TEST_F(JobRunnerServiceTest, TheWalkCountsPassesAndCopiesAsTheStreamCutsThem) {
  LoadHpgl(kTwoPaths);
  struct Case {
    int32_t passes, copiesX, copiesY, count;
  };
  // Each repetition adds the four elements of each of the two paths.
  const Case cases[] = {{0, 1, 1, 10}, {1, 1, 1, 18}, {2, 1, 1, 26}, {0, 2, 3, 60}, {1, 2, 1, 36}};
  for (const Case& c : cases) {
    SetParameter(param::WPW1, c.passes);
    SetParameter(param::NUANZX, c.copiesX);
    SetParameter(param::NUANZY, c.copiesY);
    EXPECT_EQ(FindStartElement(-1, 1, false), c.count) << c.passes << " " << c.copiesX << " " << c.copiesY;
    EXPECT_EQ(gRunner.copyElements, c.count / (c.copiesX * c.copiesY));
  }
}

TEST_F(JobRunnerServiceTest, ResumeWithoutTheSizeOfACopyRestarts) {
  ConnectReferenced();
  LoadHpgl(kTwoPaths);
  gReaderAtEnd = 0;  // a large file not read to its end: no walk, no copy size
  SetParameter(param::RESUME, 1);
  gJobResumeElement = 7;
  StartJob();
  ASSERT_TRUE(RunUntilState(80));
  RequestJobResume();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_EQ(CounterSettings(), 0);
  EXPECT_TRUE(Sent("V2,X0,Y0"));  // from the first element
  EXPECT_EQ(gJobResumeElement, 0);
}

TEST_F(JobRunnerServiceTest, StartFromALineBeyondTheTableStartsFromTheBeginning) {
  ConnectReferenced();
  SetParameter(param::NCFENSTER, 1);
  LoadHpgl(kTwoPaths);
  gJobStartMode = 2;
  gJobStartValue = 100;
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_EQ(CounterSettings(), 0);
  EXPECT_TRUE(Sent("V2,X0,Y0"));
  EXPECT_EQ(gJobStartMode, 0);
}

TEST_F(JobRunnerServiceTest, StartFromPercentBackFromTheResumePointStopsAtTheBeginning) {
  ConnectReferenced();
  LoadHpgl(kTwoPaths);
  gJobResumeElement = 3;
  gJobStartMode = 3;
  gJobStartValue = 50;  // 5 elements back from 3
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_EQ(CounterSettings(), 0);
}

TEST_F(JobRunnerServiceTest, AMissingOverrideReplyTimesOutAndTheStepIsNotSentAgain) {
  ConnectReferenced();
  LoadHpgl(kTwoPaths);
  sim_->silentLines.insert("@O105");
  StartJob();
  SetJobOverrideKey(1);
  ASSERT_TRUE(RunUntilState(701));
  RunJob(gParamTable[param::TOP].value + 20);
  EXPECT_NE(gJobState, 701);
  ASSERT_FALSE(boxes_.Shown().empty());
  EXPECT_EQ(boxes_.Shown()[0].text, "Verbindung abgebrochen");
  EXPECT_EQ(GetJobOverrideKey(), 0);
  ASSERT_TRUE(RunUntilJobEnds());  // offline: the rest is simulated
  // Online again, the next job does not raise the feed a second time.
  ConnectReferenced();
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_EQ(sim_->CountLines("@O"), 0);
}

// A resumed job leaves the tool of its resume point behind; a fresh start
// of the next job must not take it: it goes on with the tool in the spindle.
TEST_F(JobRunnerServiceTest, AFreshStartIgnoresTheResumeToolOfAnEarlierJob) {
  ConnectReferenced();
  LoadHpgl("IN;SP1;PU0,0;PD400,0;PU0,0;SP2;PU800,0;PD800,400;PU0,0;SP0;");
  SetParameter(param::WW, 1);
  auto run = [this](int32_t earlierResumeTool) {
    SetDisplayedTool(2);
    gRunner.resumeTool = earlierResumeTool;
    sim_->ClearLog();
    StartJob();
    EXPECT_TRUE(RunUntilJobEndsClosingMessages());
    return sim_->Transcript();
  };
  run(0);  // only the first start sends the tool speeds
  const std::string fresh = run(0);
  EXPECT_EQ(run(2), fresh);
}

TEST_F(JobRunnerServiceTest, CancelDuringTheToolChangeMessageDoesNothing) {
  ConnectReferenced();
  LoadHpgl(kTwoPaths);
  SetParameter(param::WW, 1);
  StartJob();
  ASSERT_TRUE(RunUntilState(403));
  CancelJob();
  EXPECT_EQ(gJobState, 403);
  EXPECT_FALSE(gJobStopFlag);
  // The stop key closes the message and stops the job.
  gKeyBindings[ksStop] = 600;
  UngetKey(600);
  HandleJobKeys();
  EXPECT_EQ(gJobState, jsStop);
  EXPECT_EQ(JobWindowsLog().ToolChangeMessageResult(), 1);
  ASSERT_TRUE(RunUntilJobEnds());
}

TEST_F(JobRunnerServiceTest, CancelAtTheResumeQuestionEndsAtOnceAndKeepsTheResumePoint) {
  ConnectReferenced();
  LoadHpgl(kTwoPaths);
  SetParameter(param::RESUME, 1);
  gJobResumeElement = 4;
  StartJob();
  ASSERT_TRUE(RunUntilState(80));
  sim_->ClearLog();
  CancelJob();
  EXPECT_FALSE(JobRunning());
  EXPECT_EQ(gJobState, 0);
  EXPECT_TRUE(sim_->Lines().empty());
  EXPECT_EQ(GetJobResumePoint(), 4);
  EXPECT_FALSE(JobWindowsLog().DialogExists());
}

TEST_F(JobRunnerServiceTest, KeysAnswerTheResumeQuestion) {
  struct Case {
    int32_t key, choice;
    bool running;
  };
  gKeyBindings[ksStart] = 554;
  gKeyBindings[ksStop] = 601;
  // Start resumes, stop restarts, another key below 128 cancels, others wait.
  const Case cases[] = {{554, 2, true}, {601, 3, true}, {65, 1, false}, {700, 1, true}};
  for (const Case& c : cases) {
    ResetStateStack();
    StateStackOp(soPush, psJob);
    gJobState = 80;
    gJobResumeElement = 9;
    gJobResumeChoice = 1;
    UngetKey(c.key);
    HandleJobKeys();
    EXPECT_EQ(gJobResumeChoice, c.choice) << c.key;
    EXPECT_EQ(JobRunning(), c.running) << c.key;
  }
}

TEST_F(JobRunnerServiceTest, OfflineJobIsSimulatedAndTheStopEndsIt) {
  LoadHpgl(kTwoPaths);  // never connected: offline
  StartJob();
  RunJob(2000);
  EXPECT_EQ(JobWindowsLog().DialogText("Label2"), "3%");
  CancelJob();
  JobStep();
  EXPECT_FALSE(JobRunning());
  EXPECT_FALSE(gJobStopFlag);

  StartJob();
  ASSERT_TRUE(RunUntilJobEnds(60000));
  EXPECT_EQ(JobWindowsLog().DialogText("Label2"), "100%");
  EXPECT_FALSE(JobWindowsLog().DialogExists());
}

TEST_F(JobRunnerServiceTest, ElementsOutOfRangeAreDropped) {
  ConnectReferenced();
  LoadHpgl(kTwoPaths);
  StartConversion();  // the job made by hand instead
  SelectTool(1);
  for (int32_t input : {255, 256, -256, -255}) AddWaitInput(input);
  for (int32_t ms : {29999, 30000, 0}) AddDwell(ms);
  AddOutputSwitch(5);
  AddOutputSwitch(-5);
  PenDown();
  AddLineXY(400, 0);
  gReaderAtEnd = 1;
  gControllerVersion = 12004;
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  for (const char* line : {"I255", "I-255", "W29999", "Q5,1", "Q5,0"}) EXPECT_TRUE(Sent(line)) << line;
  for (const char* line : {"I256", "I-256", "W30000", "W0"}) EXPECT_FALSE(Sent(line)) << line;
}

TEST_F(JobRunnerServiceTest, OutputSwitchesNeedController12004) {
  ConnectReferenced();
  LoadHpgl(kTwoPaths);
  StartConversion();
  SelectTool(1);
  AddOutputSwitch(5);
  PenDown();
  AddLineXY(400, 0);
  gReaderAtEnd = 1;
  gControllerVersion = 12003;
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_FALSE(Sent("Q5,1"));
}

TEST_F(JobRunnerServiceTest, RelativeMovesAfterAFullMoveAreBare) {
  ConnectReferenced();
  LoadHpgl(kTwoPaths);
  SetParameter(param::REL, 1);
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  const std::vector<std::string>& lines = sim_->Lines();
  auto first = std::find(lines.begin(), lines.end(), "V21,x10000");
  ASSERT_NE(first, lines.end());
  EXPECT_NE(std::find(first, lines.end(), "y10000"), lines.end());
}

TEST_F(JobRunnerServiceTest, AJobWithEveryToolSwitchedOffEnds) {
  ConnectReferenced();
  LoadHpgl("IN;SP1;PU0,0;PD400,0;PU0,0;");
  SetParameter(param::WA1, 0);
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds(20000));
  EXPECT_EQ(GetJobProgressTotal(), 0);
  EXPECT_EQ(sim_->CountLines("E"), 0);
}

// A run reads the chords of packed arcs as elements: without the memory for
// them the job does not start, with it the job runs as if never packed.
TEST_F(JobRunnerServiceTest, AJobWhosePackedArcsFindNoMemoryDoesNotStart) {
  ConnectReferenced();
  SetParameter(param::SP, dfDinIso);
  const std::string path = programDir_ + "job.cnc";
  std::ofstream(path, std::ios::binary) << "G0 X0 Y0 Z5\nG1 Z-1\nG2 X0 Y0 Z-2 I5 J0\nG0 Z5\n";
  const auto load = [&] {
    gJobFile = path;
    StateStackOp(soSet, psFileLoaded);
    gLoadSubState = 0;
    LoadConvertStep();
    LoadConvertStep();
  };
  // The moves from the first one on: what comes before depends on the runs before.
  const auto moves = [this] {
    const std::vector<std::string>& lines = sim_->Lines();
    const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("V"); });
    return std::vector<std::string>(first, lines.end());
  };
  SetDisplayedTool(1);  // tool 1 in the spindle: every run starts it alike
  load();
  StartJob();
  ASSERT_TRUE(RunUntilJobEndsClosingMessages(20000));
  const std::vector<std::string> chords = moves();
  ASSERT_GT(sim_->CountLines("E"), 20);
  sim_->ClearLog();

  const int32_t packingFrom = ArcPackingFrom();
  SetArcPackingFrom(0);
  load();
  SetArcPackingFrom(packingFrom);
  ASSERT_GT(PackedArcCount(), 0);
  JobElementPool().SetLimit(JobElementPool().LiveCount());
  StartJob();
  JobStep();
  EXPECT_FALSE(JobRunning());
  EXPECT_TRUE(sim_->Lines().empty());
  EXPECT_GT(PackedArcCount(), 0);

  JobElementPool().SetLimit(0);
  StartJob();
  ASSERT_TRUE(RunUntilJobEndsClosingMessages(20000));
  EXPECT_EQ(PackedArcCount(), 0);
  EXPECT_EQ(moves(), chords);
}

TEST_F(JobRunnerServiceTest, ToolLengthQuestion) {
  ConnectReferenced();
  LoadHpgl(kTwoPaths);
  gToolSensorAvailable = 1;
  SetParameter(param::WLENA, 1);
  SetParameter(param::WLENR, 0);
  JobWindowsLog().questionAnswer = 2;  // "Abbruch": nothing is sent
  StartJob();
  JobStep();
  EXPECT_FALSE(JobRunning());
  EXPECT_TRUE(sim_->Lines().empty());

  JobWindowsLog().questionAnswer = 1;  // OK: tool 1 becomes the reference
  StartJob();
  JobStep();
  EXPECT_EQ(gJobState, 1);
  EXPECT_EQ(gParamTable[param::WLENR].value, 1);
  EXPECT_EQ(GetDisplayedTool(), 1);
}

TEST_F(JobRunnerServiceTest, ToolServices) {
  SetActiveTool(13);
  EXPECT_EQ(GetActiveTool(), 2);
  EXPECT_EQ(GetDisplayedTool(), 2);
  EXPECT_EQ(RecordingView().PanelText(1), "2");
  EXPECT_EQ(Setting(setting::LastTool), 2);
  SetDisplayedTool(5);
  EXPECT_EQ(GetActiveTool(), 2);
  EXPECT_EQ(GetDisplayedTool(), 5);

  struct Case {
    uint8_t knife;
    int32_t enabled, parity, tool;
    bool expected;
  };
  const Case cases[] = {{1, 1, 0, 4, true},  {1, 1, 1, 3, true},  {1, 1, 1, 4, false}, {1, 1, 2, 4, true},
                        {1, 1, 2, -3, false}, {1, 1, 1, -3, true}, {1, 0, 0, 4, false}, {0, 1, 0, 4, false}};
  for (const Case& c : cases) {
    gTangentialKnife = c.knife;
    SetParameter(param::SCHNENA, c.enabled);
    SetParameter(param::SCHNENA2, c.parity);
    EXPECT_EQ(IsKnifeTool(c.tool), c.expected) << c.parity << " " << c.tool;
  }
}

}  // namespace
