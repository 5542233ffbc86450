// Fixture of the command sequencer tests.
#include "testing/command_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/base/controller_status.h"
#include "core/base/ext_messages.h"
#include "core/base/ms_clock.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/commands/command_progress.h"
#include "core/link/serial_link.h"
#include "core/link/signal_assignments.h"
#include "core/params/macro_file.h"
#include "core/params/registry_settings.h"
#include "core/program/system_tick.h"
#include "platform/program_files.h"

// Runs commands to their end in simulated time, with a simulated controller answering on the fake
// library. Connect and RunCommand start the work, then RunUntilCommandEnds ticks until
// gProgramState leaves psCommand. SetUp must come first, as it creates the simulator that the
// ticks use.
void CommandTest::SetUp() {
  CoreTest::SetUp();
  // Case tables run SetUp again inside one test: nothing may carry over.
  boxes_.Clear();
  // A macro that the connect sequence clears when the controller runs none.
  AppendMacroNode(5, 1, 0, 0, 0);
  sinceDisplay_ms_ = 0;
  throughSystemTick = false;
  // Comes after the core's SetUp, which resets the fake library that the simulator attaches to.
  sim_ = std::make_unique<ControllerSim>();
  sim_->AttachToFakeLibrary();
}

void CommandTest::TearDown() {
  sim_.reset();
  CoreTest::TearDown();
}

void CommandTest::Step(int32_t ms) {
  // Moves first, so that the poll inside Tick can already see what the simulator did.
  sim_->Tick();
  Tick(ms);
  sinceDisplay_ms_ += ms;
  if (sinceDisplay_ms_ >= 100) {
    // Keeps the remainder: steps of 30 ms reach 120, show once and carry 20 over.
    sinceDisplay_ms_ -= 100;
    ShowCommandProgress();
  }
}

void CommandTest::TimerStep() {
  if (!throughSystemTick) {
    Step(5);
    return;
  }
  // SystemTick takes the place of Tick here, so sinceDisplay_ms_ stands still on this path.
  gMsPerTick = 5;
  sim_->Tick();
  SystemTick();
}

void CommandTest::Run(int32_t ms) {
  // Rounds up to whole ticks: 12 ms gives three steps, 15 ms.
  for (int32_t elapsed = 0; elapsed < ms; elapsed += 5) Step();
}

bool CommandTest::RunUntilCommandEnds(int32_t limit_ms) {
  for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
    Step();
    // Tested after the step, so at least one tick runs when the limit is above 0.
    if (gProgramState != psCommand) return true;
  }
  return false;
}

void CommandTest::Connect() {
  UseFakeLibrary();
  InitCOMPort();
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(RunUntilCommandEnds());
}

void CommandTest::RunCommand(int32_t command) {
  gCommandNumber = command;
  StateStackOp(soPush, psCommand);
  ASSERT_TRUE(RunUntilCommandEnds());
}

bool CommandTest::Called(const std::string& call) const { return seams_.Called(call); }

std::optional<int32_t> CommandTest::Setting(int32_t number) const {
  int32_t value = 0;
  int32_t position = 0;
  if (!ReadSetting(number, &value, &position, nullptr)) return std::nullopt;
  return IsPositionSetting(number) ? position : value;
}

void CommandTest::SetSetting(int32_t number, int32_t value) {
  if (!IsPositionSetting(number)) {
    WriteSetting(number, value, value, nullptr);
    return;
  }
  // A position setting keeps the machine position of its axis.
  int32_t& position = gMachinePos[number - setting::LastXPos];
  const int32_t kept = position;
  // WriteSetting takes a position from gMachinePos, not from its arguments, so the value is lent
  // to the axis for the call and the old position put back.
  position = value;
  WriteSetting(number, 0, 0, nullptr);
  position = kept;
}

bool CommandTest::IsPositionSetting(int32_t number) {
  return number >= setting::LastXPos && number <= setting::LastXPos + 3;
}

// SetUp put an entry in list 5, so null here means that it was removed.
bool CommandTest::MacrosCleared() const { return gMacroLists[5] == nullptr; }

bool CommandTest::ProgramParamsSaved() const { return platform::FileExistsNoCase(programDir_ + "TORVIK.TPI"); }

bool CommandTest::TraceHas(const std::string& text) const {
  return ReadProgramFile("TORVIK.PRO").find(text) != std::string::npos;
}
