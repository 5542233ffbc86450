// A running job whose controller takes the stop and never stands (it
// acknowledges "@B", stops nothing and reports motion for good): the job's
// stop, and its error sequence after a controller error, wait for standstill
// no longer than TOB (then "Verbindung abgebrochen", the link offline, the
// spindle off) and no longer than the operator's Stop asked for again (the
// spindle off at once, no box); the error sequence shows its controller
// error either way. A job whose controller runs its buffer longer than TOB
// after the last line ends as it did: only a stop's wait has the limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/ms_clock.h"
#include "core/base/param_table.h"
#include "job/runner/job_runner.h"
#include "job/tests/runner_fixture.h"

namespace {

constexpr int32_t kLimit_ms = 1000;  // TOB, as the tests set it
// The polls that bring the report of motion after TOB, and the job's end.
constexpr int32_t kPollAndEnd_ms = 500;
constexpr int32_t kSpindle = 242;
// Error 30's text, as the error table holds it (Windows-1252).
constexpr char kErrorText[] = "Kommunikation gest\xF6rt";

// 400 pen-down lines: the job still runs when it is stopped.
std::string LongJob() {
  std::string text = "IN;SP1;PU0,0;";
  for (int32_t i = 1; i <= 400; ++i) text += "PD" + std::to_string((i % 2) * 4000) + "," + std::to_string(i * 100) + ";";
  return text + "PU0,0;";
}

class JobStopLimitTest : public JobRunnerTest {
 protected:
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes_.Shown()) texts.push_back(box.text);
    return texts;
  }
  bool SpindleOn() const { return sim_->outputStates.count(kSpindle) != 0 && sim_->outputStates.at(kSpindle); }
  // The long job started, one line a tick, until the controller reported
  // its tenth element, its spindle on.
  void RunLongJob() {
    ConnectReferenced();
    SetParameter(param::TOB, kLimit_ms);
    SetParameter(param::TOP, 5000);
    sim_->jobLinesPerTick = 1;
    LoadHpgl(LongJob());
    StartJob();
    for (int32_t elapsed = 0; elapsed < 20000 && gReportedElement < 10; elapsed += 5) JobStep();
    ASSERT_GE(gReportedElement, 10);
    ASSERT_TRUE(SpindleOn());
    boxes_.Clear();
  }
  // Ticks while the job runs, up to limit_ms; the time it took.
  int32_t RunWhileTheJobRuns(int32_t limit_ms) {
    int32_t elapsed = 0;
    for (; elapsed < limit_ms && JobRunning(); elapsed += 5) JobStep();
    return elapsed;
  }
};

TEST_F(JobStopLimitTest, TheStopsWaitEndsAtTobOrAtTheSecondStop) {
  struct Case {
    const char* name;
    bool controllerError;
    bool stopsAgain;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"the job's stop", false, false, {"Verbindung abgebrochen"}},
      {"the job's stop asked for again", false, true, {}},
      {"the error sequence", true, false, {kErrorText, "Verbindung abgebrochen"}},
      {"the error sequence stopped by the operator", true, true, {kErrorText}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    RunLongJob();
    sim_->neverStands = true;
    if (c.controllerError) {
      // The progress query answered with error 30: the job's error sequence stops.
      sim_->errorReplies["@N"] = 30;
      ASSERT_TRUE(RunUntilState(451, 2000));
    } else {
      CancelJob();
      RunJob(5);
    }
    ASSERT_EQ(sim_->CountLines("@B"), 1);
    if (c.stopsAgain) {
      RunJob(200);
      ASSERT_TRUE(JobRunning());
      ASSERT_TRUE(SpindleOn());
      CancelJob();
      EXPECT_FALSE(SpindleOn());  // at once
      // The job ends on its next step; an error sequence reads the positions first.
      EXPECT_LE(RunWhileTheJobRuns(kPollAndEnd_ms + 5), kPollAndEnd_ms);
    } else {
      const int32_t took = RunWhileTheJobRuns(kLimit_ms + kPollAndEnd_ms + 5);
      EXPECT_GE(took, kLimit_ms - 10);
      EXPECT_LE(took, kLimit_ms + kPollAndEnd_ms);
      EXPECT_TRUE(gOffline);
    }
    EXPECT_FALSE(JobRunning());
    EXPECT_FALSE(SpindleOn());
    EXPECT_EQ(gMachineReferenced, 0);
    // Once: nothing of the stop given up takes the link again, the
    // connect's own stop to the machine that still moves neither.
    for (int32_t elapsed = 0; elapsed < 5000 && gOffline; elapsed += 5) JobStep();
    RunJob(3 * kLimit_ms);
    EXPECT_FALSE(gOffline);
    EXPECT_EQ(Messages(), c.messages);
    // A stopped job keeps the element the controller reported last.
    if (!c.controllerError) {
      EXPECT_GE(GetJobResumePoint(), 10);
    }
  }
}

// A Stop where the stop's wait has ended or not begun is no second Stop: as
// the controller error arrives (the error sequence's stop not yet out), as
// the error sequence shows its error once the machine stood, and as a
// stopped job lifts at its end once the machine stood. Nothing is given up:
// the error is shown, the machine keeps its reference, no stop follows.
TEST_F(JobStopLimitTest, AStopBeforeOrAfterTheStopsWaitGivesNothingUp) {
  struct Case {
    const char* name;
    bool controllerError;
    int32_t state;
    int32_t stopsAfter;  // the error sequence's own stop; the lift's stop started over
  };
  for (const Case& c : {Case{"the error arrives", true, 450, 1}, Case{"the error is shown", true, 461, 0},
                        Case{"the stopped job lifts", false, 44, 1}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    RunLongJob();
    if (c.controllerError) {
      sim_->errorReplies["@N"] = 30;
    } else {
      CancelJob();
    }
    ASSERT_TRUE(RunUntilState(c.state, 5000));
    const int32_t stops = sim_->CountLines("@B");
    CancelJob();
    EXPECT_EQ(sim_->CountLines("@B"), stops);  // nothing given up at once
    EXPECT_TRUE(RunUntilJobEnds(5000));
    EXPECT_EQ(sim_->CountLines("@B"), stops + c.stopsAfter);
    EXPECT_EQ(gMachineReferenced, 1);
    EXPECT_EQ(Messages(), c.controllerError ? std::vector<std::string>{kErrorText} : std::vector<std::string>{});
  }
}

// The last line is sent long before the controller has run the job's
// buffer: its end waits for that, however long past TOB, and ends as ever.
TEST_F(JobStopLimitTest, AJobsEndWaitsForItsBufferBeyondTob) {
  ConnectReferenced();
  SetParameter(param::TOB, 100);
  sim_->jobLinesPerTick = 1;
  LoadHpgl(LongJob());
  StartJob();
  ASSERT_TRUE(RunUntilState(47, 10000));
  const int32_t lastLineSent_ms = gMsClock;
  ASSERT_GT(sim_->JobLinesWaiting(), 100);
  ASSERT_TRUE(RunUntilJobEnds(20000));
  EXPECT_GT(MsSince(lastLineSent_ms), 5 * 100);
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(gOffline);
  EXPECT_EQ(gMachineReferenced, 1);
  EXPECT_EQ(GetJobResumePoint(), 0);
}

}  // namespace
