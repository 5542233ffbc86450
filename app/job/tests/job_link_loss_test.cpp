// The link breaks while a job runs (the controller falls silent after a job
// line): the stop, the spindle and the job outputs off go out before the link
// counts as offline, no further job line follows, and the job ends as
// interrupted: its resume point outlives the reconnection, and the job
// resumes there. And the link that did not break: a job file refused with
// an error box leaves it online.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/ms_clock.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/link_loss.h"
#include "core/link/serial_link.h"
#include "core/seams/main_view.h"
#include "core/commands/command_sequencer.h"
#include "core/program/system_tick.h"
#include "job/load/job_loader.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_terms.h"
#include "job/runner/runner_state.h"
#include "job/tests/runner_fixture.h"
#include "sim/pty_controller.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

constexpr int32_t kKeepAliveLimit_ms = 1500;

// 400 pen-down lines: the job is still sending when it is cut off.
std::string LongJob() {
  std::string text = "IN;SP1;PU0,0;";
  for (int32_t i = 1; i <= 400; ++i) {
    const int32_t x = (i % 2) * 4000;
    text += "PD" + std::to_string(x) + "," + std::to_string(i * 100) + ";";
  }
  return text + "PU0,0;";
}

class JobLinkLossTest : public JobRunnerTest {
 protected:
  // Starts the long job, one line a tick, and runs it until the controller
  // reported its tenth element: the job is mid-stream. False when it never
  // got there.
  bool RunLongJobToItsTenthElement() {
    sim_->jobLinesPerTick = 1;
    LoadHpgl(LongJob());
    StartJob();
    for (int32_t elapsed = 0; elapsed < 20000 && gReportedElement < 10; elapsed += 5) JobStep();
    return gReportedElement >= 10;
  }
};

TEST_F(JobLinkLossTest, TheRunningJobIsStoppedAndKeepsItsResumePoint) {
  ConnectReferenced();
  SetParameter(param::TOP, 5000);  // longer than the keep-alive's: its silence is found first
  SetParameter(param::RESUME, 1);
  ASSERT_TRUE(RunLongJobToItsTenthElement());
  sim_->silent = true;
  JobStep();  // what the controller said before it fell silent is taken in
  // The element the controller reported last: the resume starts there.
  const int32_t reported = gReportedElement;
  const std::size_t linesBefore = sim_->Lines().size();
  int32_t offline_ms = 0;
  while (!gOffline && offline_ms < 5000) {
    JobStep();
    offline_ms += 5;
  }
  ASSERT_TRUE(gOffline);
  EXPECT_LE(offline_ms, kKeepAliveLimit_ms + 20);
  RunJob(100);
  EXPECT_FALSE(JobRunning());

  const std::vector<std::string> all = sim_->Lines();
  const std::vector<std::string> after(all.begin() + static_cast<std::ptrdiff_t>(linesBefore), all.end());
  std::size_t stop = 0;
  while (stop < after.size() && after[stop] != "@B") ++stop;
  ASSERT_LT(stop, after.size()) << "no stop";
  const std::vector<std::string> tail(after.begin() + static_cast<std::ptrdiff_t>(stop), after.end());
  ASSERT_GE(tail.size(), 3u);
  EXPECT_EQ(tail[1], "D0");
  EXPECT_EQ(tail[2].substr(0, 1), "A");  // the output byte
  // Up to the reconnection only the polls of the offline link: no job line.
  for (std::size_t i = 3; i < tail.size() && tail[i] != "@S"; ++i) EXPECT_EQ(tail[i].substr(0, 1), "@") << tail[i];
  constexpr int32_t kSpindleCoolantDosingRunning = 0x17;  // the collet keeps holding the tool
  EXPECT_EQ(SetOutputBits(-1000, 0, false) & kSpindleCoolantDosingRunning, 0);

  const int32_t resumeElement = GetJobResumePoint();
  EXPECT_EQ(resumeElement, reported);
  sim_->silent = false;
  for (int32_t elapsed = 0; elapsed < 10000 && gOffline; elapsed += 5) JobStep();
  RunJob(2000);
  ASSERT_FALSE(gOffline);
  EXPECT_EQ(GetJobResumePoint(), resumeElement);
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_link_loss.txt"), sim_->Transcript());

  // The operator resumes: the controller counts on from the resume point
  // and the job runs to its end.
  sim_->ClearLog();
  StartJob();
  ASSERT_TRUE(RunUntilState(80));  // the resume question
  RequestJobResume();
  ASSERT_TRUE(RunUntilJobEndsClosingMessages());
  EXPECT_EQ(std::count(sim_->Lines().begin(), sim_->Lines().end(), "@N" + std::to_string(resumeElement - 1)), 1);
  EXPECT_EQ(GetJobResumePoint(), 0);
  // Where the machine stopped is unknown: the approach goes to where the
  // element the controller reported last starts, the end of pen-down line k
  // of the file (the first element is the move to 0,0), not to where the
  // stream had got to.
  const int32_t k = reported - 2;
  const std::string start = "X" + std::to_string(k % 2 * 100000) + ",Y" + std::to_string(k * 2500);
  const std::vector<std::string>& resumed = sim_->Lines();
  const auto approach = std::find_if(resumed.begin(), resumed.end(), [](const std::string& line) {
    return line.starts_with("V1,X") || line.starts_with("V2,X");
  });
  ASSERT_NE(approach, resumed.end());
  EXPECT_EQ(approach->substr(3), start);
}

// The controller's device is unplugged while the job runs (its tty hangs
// up) and comes back behind the same port name, the controller restarted:
// the job stops as for a controller that fell silent, the offline poll opens
// the port again, the link comes back without the operator, and the resume
// point outlives it all, as it outlives a controller that answers again on a
// port that stayed open.
TEST_F(JobLinkLossTest, AJobCutOffByAnUnpluggedControllerKeepsItsResumePointWhenItIsBack) {
  auto device = std::make_unique<PtyController>(1);
  sim_->AttachToPty(*device);
  sim_->referenced = true;
  SetParameter(param::CC, 0);
  InitCOMPort();
  ASSERT_TRUE(RunUntilCommandEnds());
  ASSERT_FALSE(gOffline);
  SetParameter(param::TOP, 5000);
  SetParameter(param::RESUME, 1);
  ASSERT_TRUE(RunLongJobToItsTenthElement());
  JobStep();
  const int32_t reported = gReportedElement;
  device.reset();
  device = std::make_unique<PtyController>(1);
  sim_->AttachToPty(*device);
  sim_->Stall(400, true);  // 2 s until it answers, unreferenced
  for (int32_t elapsed = 0; elapsed < 5000 && !gOffline; elapsed += 5) JobStep();
  ASSERT_TRUE(gOffline);
  RunJob(100);
  EXPECT_FALSE(JobRunning());
  EXPECT_EQ(GetJobResumePoint(), reported);
  for (int32_t elapsed = 0; elapsed < 15000 && (gOffline || gConnectPending); elapsed += 5) JobStep();
  ASSERT_FALSE(gOffline) << "the port was never opened again";
  RunJob(2000);
  EXPECT_EQ(GetJobResumePoint(), reported);
  CloseLink();
}

// The controller answers the keep-alive but no longer the job's progress
// query: the job's reply watchdog takes the link offline, and the stop with
// the spindle and outputs off goes out first; the job ends with error 100
// and keeps its resume point.
TEST_F(JobLinkLossTest, TheJobsReplyWatchdogStopsTheJobFirst) {
  ConnectReferenced();
  SetParameter(param::TOP, 300);
  ASSERT_TRUE(RunLongJobToItsTenthElement());
  sim_->silentLines.insert("@N");
  sim_->ClearLog();
  ASSERT_TRUE(RunUntilJobEnds(10000));
  EXPECT_TRUE(gOffline);
  const std::vector<std::string>& lines = sim_->Lines();
  const auto stop = std::find(lines.begin(), lines.end(), "@B");
  ASSERT_NE(stop, lines.end());
  ASSERT_GE(lines.end() - stop, 3);
  EXPECT_EQ(*(stop + 1), "D0");
  EXPECT_EQ((stop + 2)->substr(0, 1), "A");
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Verbindung abgebrochen");
  EXPECT_GT(GetJobResumePoint(), 0);
}

// After the link's loss nothing runs: the status bar's motion panel says the
// machine stands, not that the job it stopped runs, whichever way the loss
// was found: the keep-alive's silence or the job's reply watchdog.
TEST_F(JobLinkLossTest, AfterTheLossTheStatusBarShowsTheMachineStanding) {
  for (const bool watchdog : {false, true}) {
    SCOPED_TRACE(watchdog ? "the job's reply watchdog" : "the keep-alive's silence");
    TearDown();
    SetUp();
    ConnectReferenced();
    SetParameter(param::TOP, watchdog ? 300 : 5000);
    ASSERT_TRUE(RunLongJobToItsTenthElement());
    // The machine runs the job: the status bar says so once a status reported it.
    sim_->movingReplies = 100000;
    for (int32_t elapsed = 0; elapsed < 5000 && RecordingView().PanelText(2) != "l\xE4uft"; elapsed += 5) JobStep();
    ASSERT_EQ(RecordingView().PanelText(2), "l\xE4uft");
    if (watchdog) {
      sim_->silentLines.insert("@N");
    } else {
      sim_->silent = true;
    }
    ASSERT_TRUE(RunUntilJobEnds(10000));
    ASSERT_TRUE(gOffline);
    EXPECT_EQ(RecordingView().PanelText(0), "offline");
    EXPECT_EQ(RecordingView().PanelText(2), "steht");
    if (!watchdog) {
      // Still silent: nothing shows a motion while the link stays offline.
      RunJob(500);
      EXPECT_TRUE(gOffline);
      EXPECT_EQ(RecordingView().PanelText(2), "steht");
    }
  }
}

// A line held back as the link is lost (a window's, in the same tick) ends
// what owns the motion; the job, which the loss stopped itself, still ends
// on its own path: it reports the loss and keeps its resume point.
TEST_F(JobLinkLossTest, ALineHeldAsTheLinkIsLostLeavesTheJobItsOwnEnd) {
  ConnectReferenced();
  SetParameter(param::RESUME, 1);
  ASSERT_TRUE(RunLongJobToItsTenthElement());
  TakeLinkOffline();
  ASSERT_FALSE(SendCommand(Link(), "$E4,x1000\r"));
  ASSERT_TRUE(RunUntilJobEnds(2000));
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Verbindung abgebrochen");
  EXPECT_GT(GetJobResumePoint(), 0);
}

// At the resume question nothing has been sent: a link lost there stops
// nothing and leaves the resume point as it was.
TEST_F(JobLinkLossTest, TheResumeQuestionKeepsItsResumePoint) {
  ConnectReferenced();
  LoadHpgl(LongJob());
  SetParameter(param::RESUME, 1);
  gJobResumeElement = 9;
  StartJob();
  ASSERT_TRUE(RunUntilState(80));
  gReportedElement = 4;
  EXPECT_FALSE(JobMayMove());
  StopJobOnLinkLoss();
  EXPECT_EQ(GetJobResumePoint(), 9);
  EXPECT_EQ(gJobState, 80);
}

// A file without data is refused with error 10 while the program's timer
// goes on ticking inside the box; once the operator closed it after 5 s, the
// controller that answered all along is still online.
JobLinkLossTest* gTest = nullptr;

TEST_F(JobLinkLossTest, ARefusedFileLeavesTheLinkOnline) {
  ConnectReferenced();
  gMsPerTick = 5;
  gTest = this;
  const auto timerTick = [] {
    gTest->sim_->Tick();
    SystemTick();
  };
  boxes_.SetWhileOpen(
      [](void* tick) {
        for (int32_t open_ms = 0; open_ms < 5000; open_ms += 5) (*static_cast<decltype(timerTick)*>(tick))();
      },
      const_cast<void*>(static_cast<const void*>(&timerTick)));
  const std::string path = programDir_ + "empty.plt";
  std::ofstream(path, std::ios::binary) << "IN;";
  gJobFile = path;
  StateStackOp(soSet, psFileLoaded);
  gLoadSubState = 0;
  for (int32_t elapsed = 0; elapsed < 500 && boxes_.Shown().empty(); elapsed += 5) timerTick();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  boxes_.SetWhileOpen(nullptr, nullptr);
  for (int32_t elapsed = 0; elapsed < 5000; elapsed += 5) timerTick();
  EXPECT_FALSE(gOffline);
  EXPECT_EQ(sim_->CountLines("@S"), 0);  // no new connect sequence
  gTest = nullptr;
}

// A command chain the job pushed above itself (a spindle switch, a position
// read) owns no motion: the job's moves go on while it runs, so a link lost
// then stops the job as it would with the job on top.
TEST_F(JobLinkLossTest, ACommandChainAboveTheRunningJobLeavesTheJobToBeStopped) {
  ConnectReferenced();
  ASSERT_TRUE(RunLongJobToItsTenthElement());
  sim_->ClearLog();
  StateStackOp(soPush, psCommand);
  EXPECT_TRUE(MotionMayRun());
  StopOnLinkLoss();
  const std::vector<std::string>& lines = sim_->Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "@B");
  EXPECT_EQ(lines[1], "D0");
  EXPECT_EQ(lines[2].substr(0, 1), "A");
  EXPECT_GT(GetJobResumePoint(), 0);
  StateStackOp(soPop);
}

// With LVZ the resume keeps Z where a stop on the machine left it. A job the
// lost link stopped saved the stream's Z, which may equal the last Z the
// program knew, yet the machine stopped elsewhere: the resume lifts to the
// safe height before it moves in X and Y, and goes down at the resume point.
TEST_F(JobLinkLossTest, ALinkLossResumeLiftsWhateverLVZSays) {
  ConnectReferenced();
  SetParameter(param::TOP, 5000);
  SetParameter(param::RESUME, 1);
  SetParameter(param::LVZ, 1);
  ASSERT_TRUE(RunLongJobToItsTenthElement());
  sim_->silent = true;
  for (int32_t elapsed = 0; elapsed < 5000 && !gOffline; elapsed += 5) JobStep();
  ASSERT_TRUE(gOffline);
  RunJob(100);
  sim_->silent = false;
  for (int32_t elapsed = 0; elapsed < 10000 && gOffline; elapsed += 5) JobStep();
  RunJob(2000);
  ASSERT_FALSE(gOffline);
  const int32_t resumeElement = GetJobResumePoint();
  ASSERT_GT(resumeElement, 0);
  // The stream's Z at the cut, and the Z the program last knew, the same.
  constexpr int32_t kCutZ = 1000;
  gRunner.resumeRecord.z = kCutZ;
  sim_->positions[2] = gMachinePos[2] = kCutZ;
  sim_->ClearLog();
  StartJob();
  ASSERT_TRUE(RunUntilState(jsStartChoice));
  RequestJobResume();
  ASSERT_TRUE(RunUntilJobEndsClosingMessages());
  // The resume's lines from the counter set to the resume point to the
  // first cut after the approach.
  const std::vector<std::string>& lines = sim_->Lines();
  auto from = std::find(lines.begin(), lines.end(), "@N" + std::to_string(resumeElement - 1));
  ASSERT_NE(from, lines.end());
  std::string approach;
  for (auto line = from; line != lines.end() && !line->starts_with("X"); ++line) approach += *line + "\n";
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_link_loss_resume_lvz.txt"), approach);
}

// A command chain pushed above the running job waits for a position that
// never comes: its reply watchdog takes the link offline, and the job below
// is stopped first ("@B", the spindle off) and keeps its resume point.
TEST_F(JobLinkLossTest, ACommandChainsWatchdogAboveTheRunningJobStopsTheJobFirst) {
  ConnectReferenced();
  SetParameter(param::TOP, 300);
  ASSERT_TRUE(RunLongJobToItsTenthElement());
  sim_->silentLines.insert("@PX");
  sim_->ClearLog();
  {
    const TPushScope job(StepPusher(gStateDepth));  // the job's own chain
    PushCommand(cmdReadAllPositions);
  }
  for (int32_t elapsed = 0; elapsed < 2000 && !gOffline; elapsed += 5) JobStep();
  ASSERT_TRUE(gOffline);
  // What the controller had received when the link went offline.
  const std::vector<std::string> lines = sim_->Lines();
  const auto stop = std::find(lines.begin(), lines.end(), "@B");
  ASSERT_NE(stop, lines.end()) << "no stop before the link went offline";
  ASSERT_NE(stop + 1, lines.end());
  EXPECT_EQ(*(stop + 1), "D0");
  EXPECT_GT(GetJobResumePoint(), 0);
}

// A macro pushed above the running job (the job start's, a tool's) owns no
// motion the job does not: a link lost while it runs stops the job as a
// whole (spindle off, resume point kept), not only the macro.
TEST_F(JobLinkLossTest, AMacroAboveTheRunningJobLeavesTheJobToBeStopped) {
  ConnectReferenced();
  ASSERT_TRUE(RunLongJobToItsTenthElement());
  const int32_t stoppedIn = gJobState;
  StateStackOp(soPush, psMacro);
  sim_->ClearLog();
  TakeLinkOffline();
  EXPECT_EQ(gJobState, jsLinkLost) << "stopped in " << stoppedIn;
  const std::vector<std::string>& lines = sim_->Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "@B");
  EXPECT_EQ(lines[1], "D0");
  EXPECT_GT(GetJobResumePoint(), 0);
  if (gProgramState == psMacro) StateStackOp(soPop);
}

// A modal box held the tick while the job ran, and the job's motion was
// stopped under it: the controller dropped the lines it held, so the job
// must not stream on after them. It ends as stopped, with its resume point.
TEST_F(JobLinkLossTest, AJobStoppedUnderABoxDoesNotStreamOn) {
  ConnectReferenced();
  SetParameter(param::RESUME, 1);
  throughSystemTick = true;
  ASSERT_TRUE(RunLongJobToItsTenthElement());
  // Between two ticks of the stream, which would send the next element.
  for (int32_t elapsed = 0; elapsed < 2000 && !(gJobState >= 100 && gJobState <= 111); elapsed += 5) JobStep();
  ASSERT_TRUE(gJobState >= 100 && gJobState <= 111) << gJobState;
  sim_->ClearLog();
  // A tick that comes while a box holds the one at work.
  ++gTickBusy;
  SystemTick();
  --gTickBusy;
  ASSERT_EQ(sim_->Lines(), (std::vector<std::string>{"@B"}));
  ASSERT_TRUE(RunUntilJobEnds(10000));
  for (const std::string& line : sim_->Lines()) {
    EXPECT_FALSE(line.starts_with("X") || line.starts_with("V1,") || line.starts_with("V2,"))
        << "a move of the job after the stop: " << line;
  }
  // The job's own stop follows: "@B" once more, then its end on the machine.
  EXPECT_GE(sim_->CountLines("@B"), 2);
  EXPECT_GT(GetJobResumePoint(), 0);
}

// A stop that went out under a box while something else could move (here a
// homing the job's start pushed) is no stop of a job that stands: the resume
// question still waits for the operator.
TEST_F(JobLinkLossTest, AStandingJobTakesNoStopUnderABoxForItsOwn) {
  ConnectReferenced();
  LoadHpgl(LongJob());
  SetParameter(param::RESUME, 1);
  gJobResumeElement = 9;
  throughSystemTick = true;
  StartJob();
  ASSERT_TRUE(RunUntilState(jsStartChoice));
  {
    const TPushScope job(StepPusher(gStateDepth));  // the job's own homing
    StateStackOp(soPush, psHoming);  // no homing code here: it counts as moving
  }
  const uint32_t stopsBefore = HeldTickStops();
  ++gTickBusy;
  SystemTick();
  --gTickBusy;
  ASSERT_EQ(HeldTickStops(), stopsBefore + 1);
  StateStackOp(soPop);
  RunJob(100);
  EXPECT_TRUE(JobRunning());
  EXPECT_EQ(gJobState, jsStartChoice);
  EXPECT_EQ(GetJobResumePoint(), 9);
}

// A large file is converted ahead while the job runs: a syntax error found
// then shows its box mid-job, the machine moving. The box holds the tick, so
// the motion is stopped under it; the controller dropped the lines it held,
// and the job stops instead of streaming on.
JobLinkLossTest* gHeldJob = nullptr;

TEST_F(JobLinkLossTest, ASyntaxErrorFoundWhileTheJobRunsStopsItUnderItsBox) {
  ConnectReferenced();
  SetParameter(param::RESUME, 1);
  std::string text = "IN;SP1;PU0,0;";
  for (int32_t i = 1; i <= 6000; ++i) text += "PD" + std::to_string((i % 2) * 4000) + "," + std::to_string(i * 10) + ";";
  // A large file: the load stops converting after its first portion.
  SetParameter(param::SKLF, 1);
  SetParameter(param::GUPD1, 500);
  SetParameter(param::GUPD2, 1000);
  LoadHpgl(text + "PA100;");
  ASSERT_TRUE(boxes_.Shown().empty());
  throughSystemTick = true;
  gHeldJob = this;
  static std::size_t linesWhenHeld = 0;
  boxes_.SetWhileOpen(
      [](void*) {
        // Closed at once: the stream would go on in the same tick.
        for (int32_t open_ms = 0; open_ms < 10; open_ms += 5) {
          gHeldJob->sim_->Tick();
          SystemTick();
        }
        linesWhenHeld = gHeldJob->sim_->Lines().size();
      },
      nullptr);
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds(120000));
  boxes_.SetWhileOpen(nullptr, nullptr);
  gHeldJob = nullptr;
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  const std::vector<std::string>& lines = sim_->Lines();
  ASSERT_GT(linesWhenHeld, 0u);
  ASSERT_LE(linesWhenHeld, lines.size());
  EXPECT_EQ(lines[linesWhenHeld - 1], "@B");  // the stop went out under the box
  int32_t movesAfter = 0;
  for (std::size_t i = linesWhenHeld; i < lines.size(); ++i) {
    if (lines[i].starts_with("X") || lines[i].starts_with("V1,") || lines[i].starts_with("V2,")) ++movesAfter;
  }
  // The element whose reading found the error may still go out; then the
  // job's own stop follows at once.
  EXPECT_LE(movesAfter, 1);
  EXPECT_GT(GetJobResumePoint(), 0);
}

// The controller restarts under the running job for 50 ms, too short for
// the keep-alive to find the link silent: its job's buffer and outputs went
// with its power, it is in its mode 0, unreferenced and counting from 0.
// Its status tells the restart; the job stops there as for a lost link:
// nothing of the job moves or takes the restarted count for the machine's
// ("@@" would set it referenced), the operator learns why, and the resume
// point is the element the controller reported last. Once while the job
// still streams, once with every line sent and the controller running them.
TEST_F(JobLinkLossTest, AControllerRestartTheLinkDidNotSeeStopsTheJobAsALostLinkDoes) {
  for (const bool allSent : {false, true}) {
    SCOPED_TRACE(allSent ? "every line sent" : "still streaming");
    TearDown();
    SetUp();
    ConnectReferenced();
    SetParameter(param::TOP, 5000);
    SetParameter(param::RESUME, 1);
    ASSERT_TRUE(RunLongJobToItsTenthElement());
    if (allSent) {
      sim_->jobLinesPerTick = 0;  // what the job sent waits in the controller
      // The last pen-down line of the job.
      for (int32_t elapsed = 0; elapsed < 20000 && sim_->CountLines("X0,Y1000000") == 0; elapsed += 5) JobStep();
      ASSERT_EQ(sim_->CountLines("X0,Y1000000"), 1);
      RunJob(500);
      ASSERT_TRUE(JobRunning());
    }
    const int32_t reported = gReportedElement;
    boxes_.Clear();
    sim_->Stall(10, true);
    // What went out before the controller restarted is no concern here.
    for (int32_t elapsed = 0; elapsed < 1000 && sim_->silent; elapsed += 5) JobStep();
    ASSERT_FALSE(sim_->silent);
    sim_->jobLinesPerTick = 4;
    sim_->ClearLog();
    for (int32_t elapsed = 0; elapsed < 5000 && gControllerCountsPositions; elapsed += 5) JobStep();
    ASSERT_FALSE(gControllerCountsPositions) << "the restart was not seen";
    ASSERT_TRUE(RunUntilJobEnds(10000)) << sim_->Transcript();
    RunJob(3000);
    for (const std::string& line : sim_->MotionLines()) ADD_FAILURE() << "moved after the restart: " << line;
    EXPECT_EQ(sim_->CountLines("@@"), 0) << sim_->Transcript();
    EXPECT_FALSE(sim_->referenced);
    EXPECT_FALSE(gControllerCountsPositions);
    ASSERT_FALSE(boxes_.Shown().empty()) << "the operator is not told why the job ended";
    EXPECT_EQ(GetJobResumePoint(), reported);
  }
}

}  // namespace
