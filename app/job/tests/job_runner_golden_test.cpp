// Golden transcripts of whole jobs against the simulated controller: every
// line sent, every reply and event byte, in order, on a driven clock.
#include <gtest/gtest.h>

#include <string>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "job/runner/job_runner.h"
#include "job/tests/runner_fixture.h"
#include "platform/cp1252.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

// Two paths of tool 1 in 1/40 mm, one statement a line.
// A path of tool 1 and one of tool 2.
constexpr char kTwoTools[] = "IN;SP1;PU0,0;PD400,0;PU;SP2;PU800,0;PD800,400;PU0,0;SP0;";

class JobGoldenTest : public JobRunnerTest {
 protected:
  // Ticks until the controller has run at least element n.
  bool RunUntilExecuted(int32_t element, int32_t limit_ms = 60000) {
    for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
      JobStep();
      if (sim_->elementCounter >= element) return true;
    }
    return false;
  }
  bool RunUntilOverrideSent(int32_t limit_ms = 5000) {
    for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
      JobStep();
      if (GetJobOverrideKey() == 0) return true;
    }
    return false;
  }
};

TEST_F(JobGoldenTest, TwoDimensionalJobWithCopiesPassesAndBufferPauses) {
  ConnectReferenced();
  LoadHpgl(kTwoPaths);
  SetParameter(param::NUANZX, 2);
  SetParameter(param::NUDIFFX, 50000);
  SetParameter(param::WPW1, 1);  // every path twice, the second 0.5 mm deeper
  SetParameter(param::WZK1, 500);
  sim_->jobLinesPerTick = 1;
  sim_->jobBufferFull = 8;
  sim_->jobBufferResume = 2;
  StartJob();
  ASSERT_TRUE(RunUntilExecuted(3));
  // A long move holds the buffer full: the stream pauses and asks for progress every 250 ms.
  sim_->jobLinesPerTick = 0;
  ASSERT_TRUE(RunUntilState(22));
  RunJob(600);
  EXPECT_EQ(gJobState, 22);
  sim_->jobLinesPerTick = 1;
  ASSERT_TRUE(RunUntilJobEnds());

  EXPECT_GOLDEN(torvik_test::TestData("golden/job_2d_copies_passes.txt"), sim_->Transcript());
  // The walk counts the elements as the stream sends them: one "E" each.
  EXPECT_EQ(sim_->CountLines("E"), GetJobProgressTotal());
  EXPECT_EQ(GetJobProgressTotal(), 2 * 18);
  EXPECT_EQ(JobWindowsLog().DialogExists(), false);
  EXPECT_EQ(gJobResumeElement, 0);
  EXPECT_EQ(gProgramState, psFileLoaded);
}

TEST_F(JobGoldenTest, StartFromSourceLine) {
  ConnectReferenced();
  SetParameter(param::NCFENSTER, 1);  // the readers count the source lines
  LoadHpgl(kTwoPaths);
  gJobStartMode = 2;
  gJobStartValue = 5;  // the first element after line 5
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_start_from_line.txt"), sim_->Transcript());
}

TEST_F(JobGoldenTest, StartFromPercent) {
  ConnectReferenced();
  LoadHpgl(kTwoPaths);
  gJobStartMode = 1;
  gJobStartValue = 50;
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_start_from_percent.txt"), sim_->Transcript());
}

TEST_F(JobGoldenTest, StopAndResume) {
  ConnectReferenced();
  LoadHpgl(kTwoPaths);
  SetParameter(param::RESUME, 1);
  sim_->jobLinesPerTick = 1;
  StartJob();
  ASSERT_TRUE(RunUntilExecuted(4));
  CancelJob();  // the dialog's stop button
  ASSERT_TRUE(RunUntilJobEnds());
  const int32_t stoppedAt = gJobResumeElement;
  EXPECT_GE(stoppedAt, 4);

  StartJob();
  ASSERT_TRUE(RunUntilState(80));
  RunJob(50);  // the question waits
  EXPECT_EQ(gJobState, 80);
  EXPECT_EQ(JobWindowsLog().DialogText("Label7"), platform::Utf8ToCp1252("Unterbrochenen Arbeitsprozeß fortsetzen ?"));
  RequestJobResume();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_stop_resume.txt"), sim_->Transcript());
  EXPECT_EQ(sim_->CountLines("@N" + std::to_string(stoppedAt - 1)), 1);
  EXPECT_EQ(gJobResumeElement, 0);
}

TEST_F(JobGoldenTest, ManualToolChange) {
  ConnectReferenced();
  LoadHpgl(kTwoTools);
  SetParameter(param::WW, 1);
  StartJob();
  int32_t messages = 0;
  for (int32_t elapsed = 0; elapsed < 60000 && JobRunning(); elapsed += 5) {
    JobStep();
    if (JobWindowsLog().MessageShown() && JobWindowsLog().ToolChangeMessageResult() == 0) {
      ++messages;
      JobWindowsLog().OperatorClosesMessage(1);
    }
  }
  ASSERT_FALSE(JobRunning());
  EXPECT_EQ(messages, 2);  // tool 1 at the start, tool 2 later
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_manual_tool_change.txt"), sim_->Transcript());
  EXPECT_EQ(GetDisplayedTool(), 2);
}

TEST_F(JobGoldenTest, ControllerErrorReplyStopsTheMachineAndEndsTheJob) {
  ConnectReferenced();
  LoadHpgl(kTwoPaths);
  sim_->errorReplies["X10000,Y10000"] = 33;  // a limit switch
  StartJob();
  ASSERT_TRUE(RunUntilState(450));
  EXPECT_EQ(gMachineReferenced, 0);  // errors 32..40 lose the reference
  EXPECT_TRUE(gJobStopFlag);
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_controller_error.txt"), sim_->Transcript());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Endschalter X plus angefahren");  // error 233
  EXPECT_FALSE(JobWindowsLog().DialogExists());
}

// An error inside the job's own error sequence (its stop refused, an
// output's switch-off refused) does not start the sequence again, which
// would loop with the spindle on: it runs once to its end, the spindle off,
// and the first error is the one shown.
TEST_F(JobGoldenTest, AnErrorInsideTheErrorSequenceDoesNotStartItAgain) {
  ConnectReferenced();
  LoadHpgl(kTwoPaths);
  sim_->errorReplies["X10000,Y10000"] = 33;
  sim_->errorReplies["@B"] = 30;
  sim_->errorReplies["@Q100,0"] = 30;
  StartJob();
  ASSERT_TRUE(RunUntilState(450));
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_EQ(sim_->CountLines("@B"), 1);
  EXPECT_EQ(sim_->CountLines("@Q100,0"), 1);
  EXPECT_FALSE(sim_->outputStates[242]);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Endschalter X plus angefahren");
}

// The controller error's box comes once the machine stands: held by the
// operator, it stops nothing (the stop went out before the standstill), and
// the job ends as it does without the wait.
JobGoldenTest* gHeldError = nullptr;

TEST_F(JobGoldenTest, TheControllerErrorsBoxStopsNothingMore) {
  ConnectReferenced();
  LoadHpgl(kTwoPaths);
  sim_->errorReplies["X10000,Y10000"] = 33;
  throughSystemTick = true;
  gHeldError = this;
  static int32_t stopsBefore = -1;
  static int32_t stopsUnderTheBox = -1;
  boxes_.SetWhileOpen(
      [](void*) {
        stopsBefore = gHeldError->sim_->CountLines("@B");
        for (int32_t open_ms = 0; open_ms < 2000; open_ms += 5) gHeldError->JobStep();
        stopsUnderTheBox = gHeldError->sim_->CountLines("@B") - stopsBefore;
      },
      nullptr);
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  boxes_.SetWhileOpen(nullptr, nullptr);
  gHeldError = nullptr;
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(stopsBefore, 1);  // state 450's
  EXPECT_EQ(stopsUnderTheBox, 0);
  // The same lines as with the box closed at once, and the link's keep-alive
  // under the box.
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_controller_error_box_held.txt"), sim_->Transcript());
}

// The reference is lost with a limit switch (32..40) and with both limit
// switches of an axis (62), so that the next job asks for homing; other
// errors keep it.
TEST_F(JobGoldenTest, LimitSwitchErrorsLoseTheReference) {
  struct Case {
    int32_t error;
    bool keepsReference;
    const char* golden;
  };
  for (const Case c : {Case{62, false, "golden/job_controller_error_62.txt"}, Case{40, false, nullptr},
                       Case{41, true, nullptr}}) {
    SCOPED_TRACE(c.error);
    ConnectReferenced();
    LoadHpgl(kTwoPaths);
    sim_->ClearLog();
    sim_->errorReplies.clear();
    sim_->errorReplies["X10000,Y10000"] = c.error;
    StartJob();
    ASSERT_TRUE(RunUntilState(450));
    EXPECT_EQ(gMachineReferenced, c.keepsReference ? 1 : 0);
    ASSERT_TRUE(RunUntilJobEnds());
    if (c.golden != nullptr) {
      EXPECT_GOLDEN(torvik_test::TestData(c.golden), sim_->Transcript());
    }
  }
}

TEST_F(JobGoldenTest, Overrides) {
  ConnectReferenced();
  LoadHpgl(kTwoPaths);
  SetParameter(param::OLZKORR, 100);
  sim_->jobLinesPerTick = 1;
  sim_->jobBufferFull = 8;
  sim_->jobBufferResume = 2;
  StartJob();
  ASSERT_TRUE(RunUntilExecuted(2));
  for (int32_t key : {1, 1, -2}) {  // feed up twice, spindle down
    SetJobOverrideKey(key);
    ASSERT_TRUE(RunUntilOverrideSent());
  }
  SetJobOverrideKey(3);  // Z correction held for two steps
  RunJob(60);
  SetJobOverrideKey(10);  // and released
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_overrides.txt"), sim_->Transcript());
  EXPECT_EQ(gFeedOverride, 110);
  EXPECT_EQ(gSpindleOverride, 95);
  EXPECT_EQ(sim_->feedOverride, 110);
}

TEST_F(JobGoldenTest, OfflineDuringTheJob) {
  ConnectReferenced();
  LoadHpgl(kTwoPaths);
  SetParameter(param::WW, 0);  // no tool change
  sim_->jobLinesPerTick = 1;
  sim_->jobBufferFull = 8;
  sim_->jobBufferResume = 2;
  StartJob();
  ASSERT_TRUE(RunUntilState(22));
  // The controller falls silent while the stream waits for room in its buffer.
  sim_->mute = true;
  sim_->jobLinesPerTick = 0;
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_offline.txt"), sim_->Transcript());
  EXPECT_TRUE(gOffline);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Verbindung abgebrochen");
  EXPECT_FALSE(JobWindowsLog().DialogExists());
}

}  // namespace
