// Fixture of the main window's command and job-window tests.
#include "ui/tests/ui_fixture.h"

#include <QApplication>

#include <fstream>

#include "core/base/controller_status.h"
#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "core/program/job_file_load.h"
#include "core/program/window_timers.h"
#include "job/job_install.h"
#include "job/job_reset.h"
#include "job/load/job_loader.h"
#include "ui/commands/main_commands.h"

// Builds the surroundings in which window tests run without a real display timer, shell or
// operator. SetUp resets the job and command state, puts the fake dialog and shell services in
// place and connects; Prepare then sets the starting state, and UiStep moves time on. The waiting
// helpers are built on UiStep, so timers and controller traffic advance together. TearDown removes
// the services first, since they point at members of the fixture.
void EnsureQtApplication() {
  // QApplication keeps references to argc and argv, so these are static like the application
  // itself, which is created once and shared by the tests.
  static int argc = 1;
  static char name[] = "ui_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);
  (void)app;
}

void UiTest::SetUp() {
  EnsureQtApplication();
  CommandTest::SetUp();
  ResetJobState();
  ResetMainCommands();
  InitProgramFileNames();
  InstallJob();
  dialogs_.Clear();
  SetDialogService(&dialogs_);
  platform::SetShellService(&shell_);
  sinceDisplay_ms_ = 0;
  Connect();
}

void UiTest::TearDown() {
  platform::SetShellService(nullptr);
  SetDialogService(nullptr);
  ResetJobState();
  ResetMainCommands();
  CommandTest::TearDown();
}

void UiTest::SetParam(int32_t number, int32_t value) { gParamTable[number].value = value; }

std::vector<int32_t> UiTest::Stack() {
  std::vector<int32_t> states(gStateStack, gStateStack + gStateDepth);
  // The current state is held outside the array and is added last, as the top.
  states.push_back(gProgramState);
  return states;
}

void UiTest::Prepare(bool referenced, bool switches) {
  ResetStateStack();
  StateStackOp(soSet, psFileLoaded);
  gOffline = 0;
  gMachineReferenced = referenced ? 1 : 0;
  gHasReferenceSwitches = switches ? 1 : 0;
  gHoodOpen = 0;
  gCommandNumber = 0;
  // No job-limit question unless a test asks for one.
  SetParam(param::AC, 0);
  SetParam(param::MBC, 0);
  ClearKeys();
  boxes_.Clear();
  dialogs_.Clear();
  seams_.calls.clear();
}

void UiTest::LoadHpgl(const std::string& text) {
  const std::string path = programDir_ + "job.plt";
  std::ofstream(path, std::ios::binary) << text;
  LoadJobFile(path, path.c_str());
  LoadConvertStep();  // converts
  LoadConvertStep();  // the origin of the fitted view
}

std::vector<std::string> UiTest::Messages() const {
  std::vector<std::string> texts;
  for (const platform::MessageBoxRequest& box : boxes_.Shown()) texts.push_back(box.text);
  return texts;
}

void UiTest::UiStep() {
  Step(5);
  sinceDisplay_ms_ += 5;
  if (sinceDisplay_ms_ >= 100) {
    // The interval is subtracted, not zeroed, so a remainder would carry over. With 5 ms steps the
    // display timers run on each twentieth call.
    sinceDisplay_ms_ -= 100;
    ShowTimerW1Timer();
    ShowTimerW2Timer();
  }
}

bool UiTest::JobRunning() {
  if (gProgramState == psJob) return true;
  // A job can lie below another state, for example while a window is open over it, and still
  // counts as running.
  for (int32_t i = 0; i < gStateDepth; ++i) {
    if (gStateStack[i] == psJob) return true;
  }
  return false;
}

bool UiTest::RunUntilJobEnds(int32_t limit_ms) {
  for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
    // Steps before it looks, so at least one step runs even when no job is active.
    UiStep();
    if (!JobRunning()) return true;
  }
  return false;
}
