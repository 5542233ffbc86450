// Every way a job stops (the Stop, the hood, a controller error, the
// program's end, the lost link) in every phase the job passes through,
// watched at the machine: nothing that leaves after the stop switches an
// output on that the machine had off (the controller runs a job's lines in
// order and drops the waiting ones at "@B") or lets a clamped tool go, and
// Z goes no lower than where the machine stood as the stop reached it. The phases are the job states
// the sample jobs pass through on the shipped machine; every range of the
// runner's table is passed through by one of them or named below with why
// not, so that a new range cannot go unwatched. A Stop during the park move
// and during the changer's move are pinned as golden transcripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/link/key_queue.h"
#include "core/link/link_loss.h"
#include "core/params/key_files.h"
#include "core/params/param_files.h"
#include "job/model/data_format.h"
#include "job/model/element_builder.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_states.h"
#include "job/runner/runner_state.h"
#include "job/tests/job_file.h"
#include "job/tests/macro_fixture.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

// Two tools, a cut each: the shipped machine changes the tool at each "M6".
constexpr char kTwoTools[] =
    "G21 G90\nT1 M6\nG0 Z5\nG0 X10 Y10\nG1 Z-1 F300\nG1 X30 F600\nG0 Z5\n"
    "T2 M6\nG0 X10 Y30\nG1 Z-1 F300\nG1 X30 F600\nG0 Z5\nM30\n";
// The spindle and the coolant switched off for a program pause and a long
// rapid at the safe height, and on again.
constexpr char kSpindleOffForARapid[] =
    "G21 G90\nT1 M6\nM3 M8\nG0 Z5\nG0 X10 Y10\nG1 Z-1 F300\nG1 X30 F600\nG0 Z5\nM5 M9\nM0\n"
    "G0 X200 Y150\nM3\nG1 Z-1 F300\nG1 X220 F600\nG0 Z5\nM30\n";
// A pen plotter's job: two paths drawn, one statement per line.
constexpr char kTwoPaths[] = "IN;SP1;\nPU0,0;\nPD400,0;\nPD400,400;\nPU800,800;\nPD1200,800;\nPU0,0;\nSP0;\n";
// The same with a pen each.
constexpr char kTwoPens[] = "IN;SP1;\nPU0,0;\nPD400,0;\nPD400,400;\nSP2;\nPU800,800;\nPD1200,800;\nPU0,0;\nSP0;\n";
// One tool, one long cut of many segments.
std::string LongCut() {
  std::string text = "G21 G90\nT1 M6\nG0 Z5\nG0 X10 Y10\nG1 Z-1 F300\n";
  for (int32_t i = 1; i <= 60; ++i) text += "G1 X" + std::to_string(10 + i) + " Y" + std::to_string(10 + i % 2) + " F600\n";
  return text + "G0 Z5\nM30\n";
}

// A 3-D job with a program pause between its two cuts.
void BuildCutsWithAPause() {
  SelectTool(1);
  PenUp();
  AddAxisMove(10000, 10000, 0, 0, kAxesXYZ);
  PenDown();
  AddAxisMove(20000, 10000, 1000, 0, kAxesXYZ);
  AddProgramHalt();
  AddAxisMove(30000, 10000, 1000, 0, kAxesXYZ);
  PenUp();
  AddAxisMove(0, 0, 0, 0, kAxesXYZ);
}

enum class TJobKind { GCode, Hpgl, ThreeD };

struct TSampleJob {
  const char* name;
  TJobKind kind;
  const char* text;
  int32_t ww;    // 2: the park position; 3: the new tool's values only; 4: the changer
  bool resume;   // stopped in its first cut, then resumed from there
};

const TSampleJob kSampleJobs[] = {
    {"park", TJobKind::GCode, kTwoTools, 2, false},
    {"changer", TJobKind::GCode, kTwoTools, 4, false},
    {"new_values", TJobKind::Hpgl, kTwoPens, 3, false},
    {"spindle_off_rapid", TJobKind::GCode, kSpindleOffForARapid, 2, false},
    {"resume", TJobKind::GCode, kTwoTools, 2, true},
    {"plotter", TJobKind::Hpgl, kTwoPaths, 0, false},
    {"three_d", TJobKind::ThreeD, nullptr, 0, false},
};

// The ranges of the runner's table that no sample job passes through: the
// error sequence is the controller error's own stop (the error way below
// drives it from every phase); a job offline sends nothing; an override
// request lies between two stream steps and returns to the state it left.
const std::set<int32_t> kRangesNotPassed = {jsControllerError, jsOffline, jsOverride};

enum class TStopWay { Stop, Hood, ControllerError, Exit, LinkLost };
const TStopWay kStopWays[] = {TStopWay::Stop, TStopWay::Hood, TStopWay::ControllerError, TStopWay::Exit,
                              TStopWay::LinkLost};

const char* Name(TStopWay way) {
  switch (way) {
    case TStopWay::Stop: return "stop";
    case TStopWay::Hood: return "hood";
    case TStopWay::ControllerError: return "error";
    case TStopWay::Exit: return "exit";
    case TStopWay::LinkLost: return "link_lost";
  }
  return "";
}

// Slot t of the changer at X 100000 + 10000 t, Y 150000, Z 30000.
constexpr int32_t kSlotZ = 30000;
// The collet's output (the job's seventh): its bit clamps or releases by
// SZDZ, and every stop keeps the tool clamped.
constexpr int32_t kColletOutput = 248;
// The spindle's (the first) and job-running's (the fifth).
constexpr int32_t kSpindleOutput = 242;
constexpr int32_t kJobRunningOutput = 246;
// Error 233: the limit switch X plus, raised by the controller on its own.
constexpr int32_t kLimitSwitchError = 233;
constexpr int32_t kZ = 2;

class JobStopPhasesTest : public MacroTest {
 protected:
  // The shipped machine, connected and referenced, the sample job loaded
  // and started (and for a resume stopped once and started again).
  void StartSampleJob(const TSampleJob& job) {
    TearDown();
    SetUp();
    std::filesystem::copy_file(std::string(TORVIK_MACHINE_DIR) + "/TORVIK.TPI", programDir_ + "TORVIK.TPI");
    GetParameters();
    SetParameter(param::WW, job.ww);
    SetParameter(param::RESUME, 1);
    for (int32_t tool = 1; tool <= 2; ++tool) {
      SetParameter(param::WWX1 + tool - 1, 100000 + 10000 * tool);
      SetParameter(param::WWY1 + tool - 1, 150000);
      SetParameter(param::WWZ1 + tool - 1, kSlotZ);
    }
    if (job.ww == 4) sim_->config[495] = 1;  // the changer, as the connect reads it
    // Direct moves take their time, so that a move's end is where it went.
    sim_->moveUnitsPerTick = 5000;
    ConnectReferenced();
    switch (job.kind) {
      case TJobKind::GCode: LoadJobFile(programDir_ + "job.ngc", job.text); break;
      case TJobKind::Hpgl: LoadHpgl(job.text); break;
      case TJobKind::ThreeD: LoadBuiltJob(dfMultiCam3D, BuildCutsWithAPause); break;
    }
    StartJob();
    if (!job.resume) return;
    ASSERT_TRUE(RunToStream());
    RunJob(100);
    CancelJob();
    ASSERT_TRUE(RunUntilJobEnds());
    ASSERT_GT(GetJobResumePoint(), 0);
    StartJob();
    ASSERT_TRUE(RunUntilState(jsStartChoice));
    RequestJobResume();
  }

  // One tick; a tool-change message is taken with OK unless the job is to
  // be stopped while it waits.
  void StepClosingMessages(int32_t keepOpenIn = -1) {
    JobStep();
    if (gJobState != keepOpenIn && JobWindowsLog().MessageShown() && JobWindowsLog().ToolChangeMessageResult() == 0) {
      JobWindowsLog().OperatorClosesMessage(1);
    }
  }

  // The job states the running job passes through, in the order it first reaches them.
  std::vector<int32_t> PhasesToTheEnd() {
    std::vector<int32_t> phases;
    for (int32_t elapsed = 0; elapsed < 180000 && JobRunning(); elapsed += 5) {
      if (std::find(phases.begin(), phases.end(), gJobState) == phases.end()) phases.push_back(gJobState);
      StepClosingMessages();
    }
    EXPECT_FALSE(JobRunning());
    return phases;
  }

  bool RunToPhase(int32_t state) {
    for (int32_t elapsed = 0; elapsed < 180000 && JobRunning(); elapsed += 5) {
      if (gJobState == state) return true;
      StepClosingMessages(state);
    }
    return false;
  }
  // Until the DIN/ISO stream sends the cuts.
  bool RunToStream() {
    for (int32_t elapsed = 0; elapsed < 180000 && JobRunning(); elapsed += 5) {
      if (gJobState >= jsStreamDin && gJobState <= jsStreamDin + 11) return true;
      StepClosingMessages();
    }
    return false;
  }

  void StopBy(TStopWay way) {
    switch (way) {
      case TStopWay::Stop: CancelJob(); return;
      case TStopWay::Hood: sim_->OpenHood(); return;
      case TStopWay::ControllerError: sim_->RaiseError(kLimitSwitchError); return;
      case TStopWay::Exit: StopOnLeaving(); return;
      case TStopWay::LinkLost: sim_->silent = true; return;
    }
  }

  // What the stop did at the machine: where it stood as "@B" reached it,
  // the lowest Z after that, and the lines after it that switched an output
  // on. stopLine < 0: the way stopped nothing here.
  struct TAfterStop {
    int32_t stopLine = -1;
    int32_t zAtStop = 0;
    int32_t lowestZ = 0;
    std::vector<std::string> switchedOn;
    bool colletReleased = false;  // the machine's collet went from clamped to open
  };
  TAfterStop StopAndWatch(TStopWay way) {
    TAfterStop after;
    bool colletAtStop = false;
    const std::size_t linesBefore = sim_->Lines().size();
    const auto findStop = [&] {
      const std::vector<std::string>& lines = sim_->Lines();
      const auto stop = std::find(lines.begin() + static_cast<std::ptrdiff_t>(linesBefore), lines.end(), "@B");
      if (stop == lines.end()) return false;
      after.stopLine = static_cast<int32_t>(stop - lines.begin());
      after.zAtStop = after.lowestZ = sim_->positions[kZ];
      colletAtStop = sim_->machineOutputs[kColletOutput];
      if (linesPerTickAfterStop_ >= 0) sim_->jobLinesPerTick = linesPerTickAfterStop_;
      return true;
    };
    const auto watch = [&] {
      after.lowestZ = std::max(after.lowestZ, sim_->positions[kZ]);
      if (colletAtStop && !sim_->machineOutputs[kColletOutput]) after.colletReleased = true;
    };
    StopBy(way);
    // The program's end stops at once and sends nothing more; the machine
    // runs what it was sent.
    bool stopped = findStop();
    for (int32_t elapsed = 0; way != TStopWay::Exit && elapsed < 60000 && JobRunning(); elapsed += 5) {
      StepClosingMessages(gJobState);
      if (!stopped) stopped = findStop();
      if (!stopped && elapsed > 5000) return after;
      if (stopped) watch();
    }
    if (way != TStopWay::Exit) {
      EXPECT_FALSE(JobRunning());
    }
    for (int32_t tick = 0; stopped && tick < 400; ++tick) {
      sim_->Tick();
      watch();
    }
    for (const ControllerSim::SwitchedOn& on : sim_->MachineOutputOnLines()) {
      const bool colletOnly = on.outputs == std::vector<int32_t>{kColletOutput};
      if (stopped && on.lineIndex > static_cast<std::size_t>(after.stopLine) && !colletOnly) {
        after.switchedOn.push_back(on.line);
      }
    }
    return after;
  }

  // A machine held mid-move (no job line runs) runs its lines again once
  // the stop reached it.
  int32_t linesPerTickAfterStop_ = -1;
};

struct TSweepCase {
  const TSampleJob* job;
  TStopWay way;
};

void PrintTo(const TSweepCase& c, std::ostream* out) { *out << c.job->name << " " << Name(c.way); }

std::vector<TSweepCase> SweepCases() {
  std::vector<TSweepCase> cases;
  for (const TSampleJob& job : kSampleJobs) {
    for (TStopWay way : kStopWays) cases.push_back({&job, way});
  }
  return cases;
}

class StopInEveryPhaseTest : public JobStopPhasesTest, public ::testing::WithParamInterface<TSweepCase> {};

TEST_P(StopInEveryPhaseTest, SwitchesNothingOnAndNeverLowersZ) {
  const TSweepCase& c = GetParam();
  StartSampleJob(*c.job);
  if (HasFatalFailure()) return;
  const std::vector<int32_t> phases = PhasesToTheEnd();
  ASSERT_GT(phases.size(), 10u);
  std::vector<int32_t> notStopped;
  for (int32_t phase : phases) {
    if (phase == 0) continue;
    SCOPED_TRACE("stopped in state " + std::to_string(phase));
    StartSampleJob(*c.job);
    if (HasFatalFailure()) return;
    if (!RunToPhase(phase)) continue;  // passed within one tick this time
    const TAfterStop after = StopAndWatch(c.way);
    if (after.stopLine < 0) {
      notStopped.push_back(phase);
      continue;
    }
    EXPECT_EQ(after.switchedOn, std::vector<std::string>{}) << "switched on after the stop\n" << sim_->Transcript();
    EXPECT_LE(after.lowestZ, after.zAtStop) << "Z went down after the stop";
    EXPECT_FALSE(after.colletReleased) << "the clamped tool was let go after the stop";
  }
  // The Stop leaves the tool-change message alone (its own stop key closes
  // it) and ends the resume question before anything was sent; a job past
  // its end's lift stops nothing more.
  for (int32_t phase : notStopped) {
    EXPECT_TRUE(phase == 403 || phase == jsStartChoice || phase >= jsRepeatOrFinish) << phase;
  }
}

INSTANTIATE_TEST_SUITE_P(SampleJobs, StopInEveryPhaseTest, ::testing::ValuesIn(SweepCases()),
                         [](const ::testing::TestParamInfo<TSweepCase>& test) {
                           return std::string(test.param.job->name) + "_" + Name(test.param.way);
                         });

// Every range of the runner's table is a phase one of the sample jobs passes
// through, or is named with why it is not.
TEST_F(JobStopPhasesTest, TheSampleJobsPassThroughEveryRangeOfTheRunnersTable) {
  std::set<int32_t> passed;
  for (const TSampleJob& job : kSampleJobs) {
    StartSampleJob(job);
    if (HasFatalFailure()) return;
    for (int32_t phase : PhasesToTheEnd()) passed.insert(phase);
  }
  for (const TJobStateRange& range : JobStateRanges()) {
    const bool reached = passed.lower_bound(range.first) != passed.upper_bound(range.last);
    EXPECT_NE(reached, kRangesNotPassed.count(range.first) != 0) << "states " << range.first << ".." << range.last;
  }
}

// The Stop while the shipped machine goes up to its park position for the
// second tool, and while the changer goes to its slot: the stop's byte keeps
// the spindle off and nothing lowers Z (the tool stands above the safe
// height); the job's end switches the rest off.
TEST_F(JobStopPhasesTest, AStopOnTheWayToTheToolChangeSwitchesNothingOnAndStaysUp) {
  struct TCase {
    const TSampleJob* job;
    int32_t phase;
    const char* golden;
  };
  const TCase cases[] = {{&kSampleJobs[0], 401, "golden/stop_in_park_move.txt"},
                         {&kSampleJobs[1], 651, "golden/stop_in_changer_move.txt"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.golden);
    StartSampleJob(*c.job);
    if (HasFatalFailure()) return;
    // The second tool's change: past the first tool's message, or its slot.
    ASSERT_TRUE(RunToStream());
    ASSERT_TRUE(RunToPhase(c.phase));
    RunJob(20);  // the machine is on its way
    sim_->ClearLog();
    const TAfterStop after = StopAndWatch(TStopWay::Stop);
    ASSERT_GE(after.stopLine, 0);
    EXPECT_EQ(after.switchedOn, std::vector<std::string>{});
    EXPECT_EQ(after.lowestZ, after.zAtStop);
    EXPECT_FALSE(sim_->machineOutputs[242]) << "the spindle";
    EXPECT_GOLDEN(torvik_test::TestData(c.golden), sim_->Transcript());
  }
}

// A Stop while the tool cuts: the spindle turns on while the tool lifts out
// of the work to the safe height, and then goes off. The controller's buffer
// holds eight lines: the job's end (its spindle off) is not sent yet.
TEST_F(JobStopPhasesTest, AStopInTheCutLiftsOutOfTheWorkAndEndsWithTheSpindleOff) {
  const std::string program = LongCut();
  const TSampleJob longCut = {"long_cut", TJobKind::GCode, program.c_str(), 2, false};
  StartSampleJob(longCut);
  sim_->jobBufferFull = 8;
  sim_->jobBufferResume = 4;
  ASSERT_TRUE(RunToStream());
  sim_->jobLinesPerTick = 1;
  for (int32_t elapsed = 0; elapsed < 10000 && sim_->positions[kZ] <= 35000; elapsed += 5) StepClosingMessages();
  ASSERT_GT(sim_->positions[kZ], 35000) << "the tool never went into the work";
  // The cut runs long: a progress reply shows the spindle's line run.
  sim_->jobLinesPerTick = 0;
  linesPerTickAfterStop_ = 4;
  RunJob(1500);
  ASSERT_TRUE(sim_->machineOutputs[242]);
  const std::size_t before = sim_->Lines().size();
  const TAfterStop after = StopAndWatch(TStopWay::Stop);
  ASSERT_GE(after.stopLine, 0);
  const std::vector<std::string> sent(sim_->Lines().begin() + static_cast<std::ptrdiff_t>(before), sim_->Lines().end());
  const auto lift = std::find(sent.begin(), sent.end(), "V3,Z35000");
  ASSERT_NE(lift, sent.end()) << "no lift out of the work";
  const auto byteBeforeLift = std::find_if(std::make_reverse_iterator(lift), sent.rend(),
                                           [](const std::string& line) { return line.starts_with("A"); });
  ASSERT_NE(byteBeforeLift, sent.rend());
  EXPECT_EQ(std::stoi(byteBeforeLift->substr(1), nullptr, 16) & 1, 1) << "the spindle stopped in the work";
  EXPECT_EQ(sim_->positions[kZ], 35000);
  EXPECT_FALSE(sim_->machineOutputs[242]);
  EXPECT_EQ(after.switchedOn, std::vector<std::string>{});
}

// The program's end or the lost link (its reply path broken, the controller
// still running what it is sent) while the lines of the job's end or of its
// stop still wait in the controller's buffer: their "@B" drops the lines that
// switched the outputs off, so the outputs the machine has on go off after
// it; nothing goes on, neither the job-end output the dropped lines were to
// switch on.
TEST_F(JobStopPhasesTest, AStopWhileTheEndsLinesWaitSwitchesTheOutputsOff) {
  const std::string program = LongCut();
  const TSampleJob longCut = {"long_cut", TJobKind::GCode, program.c_str(), 2, false};
  struct TCase {
    const char* name;
    bool stoppedInTheCut;  // else the job's ordinary end
    TStopWay way;
  };
  const TCase cases[] = {{"the stop's lift, exit", true, TStopWay::Exit},
                         {"the stop's lift, link lost", true, TStopWay::LinkLost},
                         {"the job's end, exit", false, TStopWay::Exit},
                         {"the job's end, link lost", false, TStopWay::LinkLost}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartSampleJob(longCut);
    if (HasFatalFailure()) return;
    if (c.stoppedInTheCut) {
      ASSERT_TRUE(RunToStream());
      sim_->jobLinesPerTick = 1;
      for (int32_t elapsed = 0; elapsed < 10000 && sim_->positions[kZ] <= 35000; elapsed += 5) StepClosingMessages();
      sim_->jobLinesPerTick = 4;
      ASSERT_TRUE(sim_->machineOutputs[kSpindleOutput]);
      CancelJob();
    }
    ASSERT_TRUE(RunToPhase(44));
    // The end's lines wait behind a long lift.
    sim_->jobLinesPerTick = 0;
    sim_->movingReplies = 1000;
    RunJob(20);
    ASSERT_GT(sim_->JobLinesWaiting(), 0);
    ASSERT_TRUE(sim_->machineOutputs[kJobRunningOutput]);
    const std::size_t stopFrom = sim_->Lines().size();
    StopBy(c.way);
    for (int32_t elapsed = 0; c.way != TStopWay::Exit && elapsed < 30000 && JobRunning(); elapsed += 5) JobStep();
    sim_->jobLinesPerTick = 4;
    for (int32_t tick = 0; tick < 100; ++tick) sim_->Tick();
    for (int32_t output = kSpindleOutput; output < kColletOutput; ++output) {
      EXPECT_FALSE(sim_->machineOutputs[output]) << "output " << output << " on\n" << sim_->Transcript();
    }
    for (const ControllerSim::SwitchedOn& on : sim_->MachineOutputOnLines()) {
      EXPECT_LT(on.lineIndex, stopFrom) << on.line << " switched an output on";
    }
    EXPECT_TRUE(sim_->machineOutputs[kColletOutput]) << "the tool let go";
  }
}

// With IGSIG the outputs are the macros' alone: the stop at once of a job the
// program leaves sends no output byte of its own either.
TEST_F(JobStopPhasesTest, WithSignalsOnlyByMacroTheStopAtOnceSendsNoOutputByte) {
  const std::string program = LongCut();
  const TSampleJob longCut = {"long_cut", TJobKind::GCode, program.c_str(), 2, false};
  StartSampleJob(longCut);
  if (HasFatalFailure()) return;
  SetParameter(param::IGSIG, 1);
  ASSERT_TRUE(RunToStream());
  const std::size_t stopFrom = sim_->Lines().size();
  StopBy(TStopWay::Exit);
  for (std::size_t index = stopFrom; index < sim_->Lines().size(); ++index) {
    EXPECT_FALSE(sim_->Lines()[index].starts_with('A')) << sim_->Lines()[index] << " sent after the stop";
  }
  SetParameter(param::IGSIG, 0);
}

// What the stop's byte keeps on follows what the controller reported run:
// an output whose line it has not reported run counts as off (the collet
// aside, which keeps the tool clamped), whatever the program sent.
TEST_F(JobStopPhasesTest, TheStopsByteKeepsOnlyWhatTheControllerReportedRun) {
  const std::string program = LongCut();
  const TSampleJob longCut = {"long_cut", TJobKind::GCode, program.c_str(), 2, false};
  // Without a tool change, the resume's approach switches the spindle on.
  const TSampleJob longCutResumed = {"long_cut_resumed", TJobKind::GCode, program.c_str(), 0, true};
  struct TCase {
    const char* name;
    const TSampleJob* job;
    const char* version;  // the controller's
    bool stallsAtStart;   // else in the cut
    bool spindleKept;
  };
  const TCase cases[] = {
      {"nothing run yet", &kSampleJobs[5], nullptr, true, false},
      {"the cut run", &longCut, nullptr, false, true},
      {"an older controller without element marks", &longCut, "1.40/00R", false, false},
      {"a resume not run yet", &longCutResumed, nullptr, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartSampleJob(*c.job);
    if (HasFatalFailure()) return;
    if (c.version != nullptr) {
      // A controller of its own version, connected anew: the job started
      // above is left.
      StopOnLeaving();
      LeaveJob();
      sim_->version = c.version;
      ConnectReferenced();
      LoadJobFile(programDir_ + "job.ngc", c.job->text);
      StartJob();
    }
    sim_->jobBufferFull = 8;
    sim_->jobBufferResume = 4;
    if (c.stallsAtStart) {
      sim_->jobLinesPerTick = 0;
    } else {
      ASSERT_TRUE(RunToStream());
      sim_->jobLinesPerTick = 1;
      for (int32_t elapsed = 0; elapsed < 10000 && sim_->positions[kZ] <= 35000; elapsed += 5) StepClosingMessages();
      sim_->jobLinesPerTick = 0;
    }
    linesPerTickAfterStop_ = 4;
    RunJob(1500);  // progress replies come in
    const std::size_t before = sim_->Lines().size();
    const TAfterStop after = StopAndWatch(TStopWay::Stop);
    ASSERT_GE(after.stopLine, 0);
    const std::vector<std::string> sent(sim_->Lines().begin() + static_cast<std::ptrdiff_t>(before), sim_->Lines().end());
    const auto byte = std::find_if(sent.begin(), sent.end(), [](const std::string& l) { return l.starts_with("A"); });
    ASSERT_NE(byte, sent.end());
    const int32_t bits = std::stoi(byte->substr(1), nullptr, 16);
    EXPECT_EQ((bits & 0x01) != 0, c.spindleKept) << *byte;
    EXPECT_NE(bits & 0x40, 0) << "the collet let go: " << *byte;
    EXPECT_EQ(after.switchedOn, std::vector<std::string>{});
    linesPerTickAfterStop_ = -1;
  }
}

// A controller error ended the last job: its switch-off ("$A40") left the
// outputs off, whatever that job's last byte had on. A Stop in the next job
// before the controller ran any of its lines switches none of them on.
TEST_F(JobStopPhasesTest, AStopAfterAnErrorEndedTheLastJobSwitchesNothingOn) {
  const std::string program = LongCut();
  const TSampleJob longCut = {"long_cut", TJobKind::GCode, program.c_str(), 2, false};
  StartSampleJob(longCut);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunToStream());
  sim_->jobLinesPerTick = 1;
  for (int32_t elapsed = 0; elapsed < 10000 && sim_->positions[kZ] <= 35000; elapsed += 5) StepClosingMessages();
  RunJob(500);
  ASSERT_TRUE(sim_->machineOutputs[kSpindleOutput]);
  sim_->RaiseError(kLimitSwitchError);
  ASSERT_TRUE(RunUntilJobEnds());
  ASSERT_FALSE(sim_->machineOutputs[kSpindleOutput]);
  ASSERT_FALSE(sim_->machineOutputs[kJobRunningOutput]);
  // The next start: its lines wait in the controller's buffer.
  sim_->jobLinesPerTick = 0;
  StartJob();
  RunJob(1500);
  linesPerTickAfterStop_ = 4;
  const TAfterStop after = StopAndWatch(TStopWay::Stop);
  ASSERT_GE(after.stopLine, 0);
  EXPECT_EQ(after.switchedOn, std::vector<std::string>{}) << sim_->Transcript();
}

// The stop's lift goes up whichever way the Z axis counts: with the axis
// turned (ZAXDIS) up is towards larger Z. The machine stands where the
// stop's read-back finds it, above or below the safe height.
TEST_F(JobStopPhasesTest, TheStopsLiftGoesUpWhicheverWayZCounts) {
  struct TCase {
    int32_t zaxdis;
    int32_t surface;
    int32_t machineZ;
    bool lifts;
  };
  // The safe height: the surface less TLIFT (5 mm).
  const TCase cases[] = {
      {0, 40000, 41000, true}, {0, 40000, 20000, false}, {1, -40000, -50000, true}, {1, -40000, -20000, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE("ZAXDIS " + std::to_string(c.zaxdis) + ", Z " + std::to_string(c.machineZ));
    StartSampleJob(kSampleJobs[4]);  // the pen plotter's job: no tool change
    SetParameter(param::ZAXDIS, c.zaxdis);
    SetParameter(param::UZ, c.surface);
    ASSERT_TRUE(RunToPhase(21));
    CancelJob();
    sim_->positions[kZ] = c.machineZ;
    const std::size_t before = sim_->Lines().size();
    ASSERT_TRUE(RunUntilJobEnds());
    const std::vector<std::string> sent(sim_->Lines().begin() + static_cast<std::ptrdiff_t>(before), sim_->Lines().end());
    const auto lift = std::find_if(sent.begin(), sent.end(), [](const std::string& l) { return l.starts_with("V3,Z"); });
    EXPECT_EQ(lift != sent.end(), c.lifts);
    if (lift != sent.end()) {
      EXPECT_EQ(*lift, "V3,Z" + std::to_string(c.surface - 5000));
    }
  }
}

// The Stop key (the keypad's or the keyboard's) and a controller error stop
// as the Stop button does: in every phase of the second tool's change, on
// the shipped machine and with the changer, the tool shown afterwards is the
// one the spindle holds (none between the changer's put-away and its
// take-up), whose length the next job and the resume take.
TEST_F(JobStopPhasesTest, TheStopKeyAndAnErrorShowTheToolTheSpindleHoldsAsTheButtonDoes) {
  constexpr int32_t kStopKey = 600;
  enum class TWay { Button, Key, ControllerError };
  for (const TSampleJob* job : {&kSampleJobs[0], &kSampleJobs[1]}) {
    StartSampleJob(*job);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RunToStream());
    const std::vector<int32_t> phases = PhasesToTheEnd();
    for (int32_t phase : phases) {
      // The tool-change message is closed by the key only (the button leaves it open).
      if (phase == 0 || phase == 403) continue;
      SCOPED_TRACE(std::string(job->name) + ", stopped in state " + std::to_string(phase));
      std::map<TWay, int32_t> shown;
      for (const TWay way : {TWay::Button, TWay::Key, TWay::ControllerError}) {
        StartSampleJob(*job);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(RunToStream());
        if (!RunToPhase(phase)) break;  // passed within one tick this time
        switch (way) {
          case TWay::Button: CancelJob(); break;
          case TWay::Key:
            gKeyBindings[ksStop] = kStopKey;
            UngetKey(kStopKey);
            HandleJobKeys();
            break;
          case TWay::ControllerError:
            // Taken in this phase, as at the end of the tick its reply arrived in.
            gControllerError = kLimitSwitchError;
            TakeJobControllerError();
            break;
        }
        ASSERT_TRUE(RunUntilJobEnds());
        shown[way] = gDisplayedTool;
      }
      if (shown.size() == 3) {
        EXPECT_EQ(shown[TWay::Key], shown[TWay::Button]) << "the key";
        EXPECT_EQ(shown[TWay::ControllerError], shown[TWay::Button]) << "the error";
      }
    }
  }
}

}  // namespace
