// Fixture of the job runner tests.
#include "job/tests/runner_fixture.h"

#include <fstream>

#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/program/dispatcher.h"
#include "core/params/param_files.h"
#include "job/job_install.h"
#include "job/job_reset.h"
#include "job/load/job_loader.h"
#include "job/runner/job_runner.h"

namespace {

// Drives the job runner in steps of 5 ms, without waiting in real time. A test loads a job, starts
// it, and then ticks until the job ends, a job state is reached or the limit in milliseconds is
// used up. Machine modes can be replaced by stubs that log an entry in this list and pop
// themselves at once. The list is shared by the tests of the program and is emptied only by
// RecordPushedModes.
std::vector<std::string> gPushedModes;

void EndMode(const std::string& entry) {
  gPushedModes.push_back(entry);
  StateStackOp(soPop);
}

}  // namespace

void JobRunnerTest::SetUp() {
  CommandTest::SetUp();
  // The job state is global, so it is reset both here and in TearDown to keep one test's job out
  // of the next.
  ResetJobState();
  InitProgramFileNames();
  InstallJob();
  sinceCompanions_ms_ = 0;
}

void JobRunnerTest::TearDown() {
  ResetJobState();
  CommandTest::TearDown();
}

void JobRunnerTest::JobStep() {
  TimerStep();
  sinceCompanions_ms_ += 5;
  if (sinceCompanions_ms_ >= 100) {
    // With 5 ms a step the companions run on every twentieth step.
    sinceCompanions_ms_ -= 100;
    ShowPendingMoveMessage();
    ShowPendingJobDialog();
  }
}

void JobRunnerTest::RunJob(int32_t ms) {
  for (int32_t elapsed = 0; elapsed < ms; elapsed += 5) JobStep();
}

void JobRunnerTest::ConnectReferenced() {
  sim_->referenced = true;
  Connect();
  sim_->ClearLog();
}

void JobRunnerTest::LoadHpgl(const std::string& text) {
  const std::string path = programDir_ + "job.plt";
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the load steps run.
  std::ofstream(path, std::ios::binary) << text;
  gJobFile = path;
  StateStackOp(soSet, psFileLoaded);
  gLoadSubState = 0;
  LoadConvertStep();  // converts
  LoadConvertStep();  // the origin of the fitted view
}

void JobRunnerTest::StartJob() {
  // The count is taken here, so a test has to set PRGW before it starts the job.
  gJobCopies = gParamTable[param::PRGW].value;
  StateStackOp(soPush, psJob);
}

bool JobRunnerTest::JobRunning() {
  if (gProgramState == psJob) return true;
  // A mode pushed by the job covers psJob on the stack; without this search a homing or tool
  // change would look like the end of the job.
  for (int32_t i = 0; i < gStateDepth; ++i) {
    if (gStateStack[i] == psJob) return true;
  }
  return false;
}

bool JobRunnerTest::RunUntilJobEnds(int32_t limit_ms) {
  for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
    JobStep();
    // The check follows the step, so a job that was never started also counts as ended after one
    // tick.
    if (!JobRunning()) return true;
  }
  return false;
}

bool JobRunnerTest::RunUntilJobEndsClosingMessages(int32_t limit_ms) {
  for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
    JobStep();
    // Only a message whose result is still 0 is answered, so one that already has a result is not
    // closed again.
    if (JobWindowsLog().MessageShown() && JobWindowsLog().ToolChangeMessageResult() == 0) {
      JobWindowsLog().OperatorClosesMessage(1);
    }
    if (!JobRunning()) return true;
  }
  return false;
}

bool JobRunnerTest::RunUntilState(int32_t state, int32_t limit_ms) {
  for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
    JobStep();
    if (gJobState == state) return true;
  }
  return false;
}

void JobRunnerTest::RecordPushedModes() {
  gPushedModes.clear();
  RegisterStateStep(psHoming, [] { EndMode("homing"); });
  // The request is read when the step runs, not when it is registered, so each entry shows the
  // value of its own push.
  RegisterStateStep(psPositionMove, [] { EndMode("park " + std::to_string(gPositionMoveRequest)); });
  RegisterStateStep(psToolChange, [] { EndMode("tool " + std::to_string(gToolChangeRequest)); });
}

const std::vector<std::string>& JobRunnerTest::PushedModes() { return gPushedModes; }

void JobRunnerTest::SetParameter(int32_t number, int32_t value) { gParamTable[number].value = value; }
