// Fixture of the command sequencer tests.
#include "testing/command_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/base/ext_messages.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/commands/command_progress.h"
#include "core/commands/command_sequencer.h"
#include "core/commands/macro_request.h"
#include "core/commands/param_sync.h"
#include "core/link/controller_caps.h"
#include "core/link/reply_parser.h"
#include "core/link/serial_link.h"
#include "core/link/signal_assignments.h"
#include "core/params/key_files.h"
#include "core/params/macro_file.h"
#include "core/program/core_hooks.h"
#include "platform/program_files.h"

namespace {

CommandTest* gTest = nullptr;

void Record(const std::string& call) { gTest->calls_.push_back(call); }

void InstallRecordingHooks() {
  gCoreHooks.MacroDefined = [](int32_t number) { return number == 1 && gTest->startMacroDefined_; };
  gCoreHooks.ReadSetting = [](int32_t number, int32_t* value, int32_t* resultValue, char*) {
    auto found = gTest->settings_.find(number);
    if (found == gTest->settings_.end()) return false;
    *(number >= 21 && number <= 24 ? resultValue : value) = found->second;
    return true;
  };
  gCoreHooks.WriteSetting = [](int32_t number, int32_t value, int32_t, const char*) {
    gTest->settings_[number] = number >= 21 && number <= 24 ? gMachinePos[number - 21] : value;
    Record("WriteSetting " + std::to_string(number));
    return int32_t{1};
  };
  gCoreHooks.SetOEMMode = [] { Record("SetOEMMode"); };
  gCoreHooks.ApplyProductName = [] { Record("ApplyProductName"); };
  gCoreHooks.AskQuestion = [](const char*) { return gTest->questionAnswer_; };
  gCoreHooks.ShowPositionWindow = [] { Record("ShowPositionWindow"); };
  gCoreHooks.ClosePositionWindow = [] { Record("ClosePositionWindow"); };
  gCoreHooks.DisableExtMessageControls = [](int32_t message) {
    Record("DisableExtMessageControls " + std::to_string(message));
  };
  gCoreHooks.SetOutputBits = [](int32_t bits) { Record("SetOutputBits " + std::to_string(bits)); };
  gCoreHooks.SetActiveTool = [](int32_t tool) { Record("SetActiveTool " + std::to_string(tool)); };
  gCoreHooks.GetSpindleVoltagePercent = [] { return gTest->spindlePercent_; };
}

}  // namespace

void CommandTest::SetUp() {
  CoreTest::SetUp();
  gTest = this;
  // Case tables run SetUp again inside one test: nothing may carry over.
  boxes_.Clear();
  calls_.clear();
  settings_.clear();
  startMacroDefined_ = false;
  gKeyBindingsLoaded = 0;
  // A macro that the connect sequence clears when the controller runs none.
  ClearMacroLists();
  AppendMacroNode(5, 1, 0, 0, 0);
  questionAnswer_ = 0;
  spindlePercent_ = -1;
  sinceDisplay_ms_ = 0;
  ResetCommandSequencer();
  ResetParamSync();
  ResetSignalAssignments();
  for (TExtMessage& message : gExtMessages) message.active = message.inputNumber = 0;
  gMacroNumber = 0;
  InstallCommandSequencer();
  InstallRecordingHooks();
  Windows().Clear();
  SetProgressWindows(nullptr);
  sim_ = std::make_unique<ControllerSim>();
  sim_->AttachToFakeLibrary();
}

void CommandTest::TearDown() {
  sim_.reset();
  ClearMacroLists();
  CoreTest::TearDown();
  gTest = nullptr;
}

void CommandTest::Step(int32_t ms) {
  sim_->Tick();
  Tick(ms);
  sinceDisplay_ms_ += ms;
  if (sinceDisplay_ms_ >= 100) {
    sinceDisplay_ms_ -= 100;
    ShowCommandProgress();
  }
}

void CommandTest::Run(int32_t ms) {
  for (int32_t elapsed = 0; elapsed < ms; elapsed += 5) Step();
}

bool CommandTest::RunUntilCommandEnds(int32_t limit_ms) {
  for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
    Step();
    if (gProgramState != psCommand) return true;
  }
  return false;
}

void CommandTest::Connect() {
  UseFakeLibrary();
  InitCOMPort();
  ASSERT_TRUE(RunUntilCommandEnds());
}

void CommandTest::RunCommand(int32_t command) {
  gCommandNumber = command;
  StateStackOp(soPush, psCommand);
  ASSERT_TRUE(RunUntilCommandEnds());
}

bool CommandTest::Called(const std::string& call) const {
  return std::find(calls_.begin(), calls_.end(), call) != calls_.end();
}

bool CommandTest::MacrosCleared() const { return gMacroLists[5] == nullptr; }

bool CommandTest::ProgramParamsSaved() const { return platform::FileExistsNoCase(programDir_ + "TORVIK.TPI"); }

bool CommandTest::TraceHas(const std::string& text) const {
  return ReadProgramFile("TORVIK.PRO").find(text) != std::string::npos;
}
