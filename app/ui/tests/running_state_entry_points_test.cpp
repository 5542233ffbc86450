// While a state other than idle or a loaded job runs, the main window
// starts nothing above it: a session macro that moves the machine and has no
// window of its own (the session-end macro after the exit, the session-start
// macro above the connect's chain) keeps every menu item and tool button of
// the main window's command table (the tool-change window's two among them),
// a click into the preview in each mouse mode, every key of the main window
// and every keypad and signal code from pushing a state, setting another,
// changing the set-up or sending a line. The exit is the way out: it stops
// the macro's motion first.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "core/params/key_files.h"
#include "core/params/macro_file.h"
#include "core/program/program_flags.h"
#include "job/load/job_loader.h"
#include "job/runner/macros/macro_executor.h"
#include "job/runner/macros/macro_executor_steps.h"
#include "modes/modes_install.h"
#include "modes/modes_reset.h"
#include "ui/commands/key_timer.h"
#include "ui/commands/main_command_table.h"
#include "ui/commands/main_commands.h"
#include "ui/dialogs/question_window.h"
#include "ui/tests/entry_points_fixture.h"
#include "ui/tests/preview_on_canvas.h"
#include "ui/tests/ui_fixture.h"

namespace {


// How the macro came to run.
enum class TRunning { SessionEndMacro, SessionStartMacro };

class RunningStateEntryPointsTest : public EntryPointsTest {
 public:
  // Online with a job loaded, the machine referenced, a changer, a tool
  // sensor and a probe, every key slot bound; the macro moves X a long way
  // and is under way.
  void Fresh(TRunning running) {
    TearDown();
    SetUp();
    LoadHpgl("IN;PU0,0;PD10000,0;PU;");
    Prepare(true, true);
    sim_->referenced = true;
    sim_->moveUnitsPerTick = 1;
    gHomingCompleted = 1;
    gToolChangerPresent = gToolSensorAvailable = gProbeAvailable = 1;
    for (int32_t slot = 0; slot < kKeySlotsUsed; ++slot) gKeyBindings[slot] = slot + 1;
    gKeypadActive = 1;
    ClearMacroLists();
    gMacrosAvailable = 1;
    const int32_t macro = running == TRunning::SessionEndMacro ? kSessionEndMacro : kSessionStartMacro;
    AppendMacroNode(macro, moMoveX, 5000000, 0, 0);
    if (running == TRunning::SessionEndMacro) {
      Beenden1Click();
    } else {
      gCommandNumber = 2;
      StateStackOp(soPush, psCommand);
      gMacroNumber = macro;
      StateStackOp(soPush, psMacro);
    }
    for (int32_t elapsed = 0; elapsed < 2000 && !sim_->Moving(); elapsed += 5) UiStep();
    ASSERT_TRUE(sim_->Moving());
    ASSERT_EQ(gProgramState, psMacro);
    // Every question is answered OK: the way that starts the most.
    for (int32_t i = 0; i < 8; ++i) dialogs_.QueueAnswer(kAnswerOk);
    gParamsChanged = 0;
    sim_->ClearLog();
  }
  // Runs the entry: "" when it left the states, the set-up, the job and the
  // controller as they were and opened no window that starts or changes
  // anything (about and help may open theirs); else what it changed.
  std::string Run(const TEntry& entry) {
    const std::vector<int32_t> before = Stack();
    const std::string job = gJobFile;
    const int32_t zeroX = Param(param::UX);
    const std::size_t calls = seams_.calls.size();
    const std::size_t dialogs = dialogs_.Shown().size();
    gResendToolSpeeds[0] = 0;
    gAltHeld = gShiftHeld = 0;
    entry.run();
    KeyTimerTimer();
    ClearKeys();
    std::string changed;
    if (Stack() != before) changed += " the states";
    if (gParamsChanged != 0 || Param(param::UX) != zeroX || gResendToolSpeeds[0] != 0) changed += " the set-up";
    if (gJobFile != job) changed += " the job";
    if (!sim_->Lines().empty()) changed += " the controller's lines";
    for (std::size_t i = calls; i < seams_.calls.size(); ++i) {
      for (const char* window : {"ShowParamDialog", "ShowEditor", "ShowStartFromDialog", "CheckPassword"}) {
        if (seams_.calls[i].starts_with(window)) changed += std::string(" ") + window;
      }
    }
    for (std::size_t i = dialogs; i < dialogs_.Shown().size(); ++i) {
      if (dialogs_.Shown()[i].name == "TFrage") changed += " a question";
    }
    if (!dialogs_.FileRequests().empty()) changed += " a file dialog";
    return changed;
  }
};

bool IsExit(const std::string& name) { return name == "Beenden1" || name == "ExitBtn"; }

TEST_F(RunningStateEntryPointsTest, NothingTheOperatorUsesStartsAboveARunningMacro) {
  bool toolWindowOpened = false;
  std::vector<TEntry> entries;
  for (const TMainCommand& command : MainCommandTable([&toolWindowOpened] { toolWindowOpened = true; })) {
    entries.push_back({command.component, command.command});
  }
  // The tool-change window's two entries are among those walked.
  int32_t toolWindowEntries = 0;
  for (const TEntry& entry : entries) toolWindowEntries += entry.name == "werkwaehlenbtn" || entry.name == "Werkzeugwaehlen1";
  EXPECT_EQ(toolWindowEntries, 2);
  TPreviewOnCanvas shown;
  AppendPreviewClicks(entries, shown);
  AppendMainWindowKeys(entries);
  AppendControllerCodes(entries);
  int32_t covered = 0;
  for (const TRunning running : {TRunning::SessionEndMacro, TRunning::SessionStartMacro}) {
    bool fresh = false;
    for (const TEntry& entry : entries) {
      SCOPED_TRACE(entry.name + (running == TRunning::SessionEndMacro ? ", session-end macro" : ", session-start macro"));
      if (!fresh) Fresh(running);
      ++covered;
      if (IsExit(entry.name)) {
        // The way out: the macro's motion stopped before anything else.
        entry.run();
        ASSERT_FALSE(sim_->Lines().empty());
        EXPECT_EQ(sim_->Lines()[0], "@B");
        fresh = false;
        continue;
      }
      const std::string changed = Run(entry);
      EXPECT_EQ(changed, "");
      EXPECT_FALSE(toolWindowOpened);
      fresh = changed.empty() && !toolWindowOpened;
      toolWindowOpened = false;
    }
  }
  std::printf("entries covered while a macro runs: %d\n", covered);
}

}  // namespace
