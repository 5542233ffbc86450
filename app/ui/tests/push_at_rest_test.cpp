// Windows and questions opened at rest stay usable when something starts
// underneath: the controller's start signal (code 552) starts a job while
// the tool window, the parameter dialog (its pin test, its pages' chains),
// or any window or question a main-window command opens is open.
// What they push then meets the at-rest rule where every state is pushed:
// nothing of theirs goes above the running job, no line leaves, the stack
// stays the job's and the job goes on. The job's own windows still push
// for it (the collet of its tool-change message).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QPushButton>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "core/program/program_flags.h"
#include "job/runner/job_runner.h"
#include "modes/tool_change/tool_window.h"
#include "setupdlg/pages_dlg.h"
#include "ui/commands/key_timer.h"
#include "ui/commands/main_command_table.h"
#include "ui/commands/main_commands.h"
#include "ui/dialogs/move_message.h"
#include "ui/job/qt_job_windows.h"
#include "ui/modes/pin_test_window.h"
#include "ui/tests/entry_points_fixture.h"

namespace {

constexpr int32_t kStartSignal = 552;

class PushAtRestTest : public EntryPointsTest {
 public:
  // Online with a long job loaded, the machine referenced, a changer, a
  // tool sensor and a probe; the job not started.
  void ReadyAtRest() {
    std::string job = "IN;SP1;PU0,0;";
    for (int32_t i = 1; i <= 200; ++i) job += "PD" + std::to_string(i % 2 * 4000) + "," + std::to_string(i * 100) + ";";
    LoadHpgl(job);
    Prepare(true, true);
    sim_->referenced = true;
    sim_->jobLinesPerTick = 1;
    gToolChangerPresent = gToolSensorAvailable = gProbeAvailable = 1;
    gKeypadActive = 0;
  }
  // The controller's start signal starts the job; it runs until it moves.
  void StartJobBySignal() {
    ASSERT_TRUE(SignalStartsJob());
    RunUntilStreaming();
  }
  // The signal alone: whether it started the job (nothing starts under a
  // question that pushed its own state, the homing question's).
  bool SignalStartsJob() {
    gReportedElement = 0;
    QueueKey(kStartSignal);
    KeyTimerTimer();
    return JobRunning();
  }
  void RunUntilStreaming() {
    for (int32_t elapsed = 0; elapsed < 20000 && gReportedElement < 5; elapsed += 5) UiStep();
    ASSERT_GE(gReportedElement, 5);  // the job streams its elements
    ASSERT_EQ(gProgramState, psJob);
  }
  // Runs the entry while the job runs: "" when it pushed nothing, sent
  // nothing and noted its refusal; else what it did.
  std::string Run(const std::function<void()>& entry) {
    UiStep();  // the job goes on between the operator's clicks
    const std::vector<int32_t> before = Stack();
    const std::size_t traceBefore = ReadProgramFile("TORVIK.PRO").size();
    sim_->ClearLog();
    entry();
    std::string did;
    if (Stack() != before) did += " the states";
    if (!sim_->Lines().empty()) did += " the line " + sim_->Lines().front();
    const std::string trace = ReadProgramFile("TORVIK.PRO").substr(traceBefore);
    if (trace.find("refused: 7 runs") == std::string::npos) did += " no refusal noted";
    return did;
  }
};

TEST_F(PushAtRestTest, NothingAWindowOpenedAtRestPushesAboveAJobTheStartSignalStarted) {
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "v");
  ReadyAtRest();
  ToolWindowCreated(true);  // the tool window opened at rest
  StartJobBySignal();
  const int32_t toolBefore = gActiveTool;
  struct TCase {
    std::string name;
    std::function<void()> entry;
  };
  std::vector<TCase> cases;
  // (A tool's label only chooses the tool shown: no state, no line.)
  for (const TToolControl control : {TToolControl::Measure, TToolControl::Grab}) {
    for (int32_t tool = 1; tool <= 10; ++tool) {
      cases.push_back({"tool window control " + std::to_string(static_cast<int32_t>(control)) + " tool " +
                           std::to_string(tool),
                       [control, tool] { ToolWindowClick(control, tool, false); }});
    }
  }
  cases.push_back({"tool window release", [] { ToolWindowClick(TToolControl::Release, 0, false); }});
  cases.push_back({"tool window closed with changed parameters", [] {
                     gParamsChanged = gParamsOnController = 1;
                     ToolWindowClosed();
                   }});
  cases.push_back({"pin test", [] { RunPinTest(nullptr, false); }});
  cases.push_back({"pin test with the I/O card", [] { RunPinTest(nullptr, true); }});
  cases.push_back({"a movement window's collet, not the job's", [] {
                     TFahrMeldung window;
                     window.spannzangebtnClick();
                   }});
  int32_t covered = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The window's click without the changer's machine work is a choice of
    // tool only (offline or without a changer); with it, every one refused.
    gCommandNumber = 0;
    gToolChangeRequest = 0;
    EXPECT_EQ(Run(c.entry), "");
    EXPECT_EQ(gToolChangeRequest, 0);
    EXPECT_EQ(gCommandNumber, 0);
    EXPECT_EQ(gSpecialRequest, 0);
    ++covered;
  }
  // No homing question was asked above the job: the machine is referenced.
  EXPECT_TRUE(dialogs_.Shown().empty());
  EXPECT_EQ(gActiveTool, toolBefore);
  // The job goes on to its end, and nothing of the tool change ran.
  sim_->ClearLog();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_EQ(sim_->CountLines("$E86"), 0);
  EXPECT_EQ(sim_->CountLines("@Q248"), 0);
  ToolWindowClosed();
  StopProtocolTrace();
  std::printf("entries refused above the job: %d\n", covered);
}

// The questions a main-window command asks at rest: the job the start
// signal starts while one is open keeps the command's push away once it is
// answered: the collet question and the job-limits question.
TEST_F(PushAtRestTest, AQuestionAnsweredAfterTheJobStartedPushesNothing) {
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "v");
  struct TCase {
    const char* name;
    std::function<void()> prepare;
    std::function<void()> command;
  };
  const TCase cases[] = {
      {"collet", [] { gToolClamped = 1; SetParam(param::SZDZ, 1); }, [] { SpannzangebtnClick(); }},
      {"job start over the workpiece area",
       [] {
         SetParam(param::AC, 1);  // the job's 100 mm exceed the 10 mm area
         SetParam(param::UZ, 20000);
         SetParam(param::ABNZ, 0);
         SetParam(param::NZ, 0);
       },
       [] { Start1Click(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReadyAtRest();
    c.prepare();
    bool started = false;
    std::vector<int32_t> running;
    const std::size_t traceBefore = ReadProgramFile("TORVIK.PRO").size();
    int32_t copies = 0;
    dialogs_.whileOpen = [this, &started, &running, &copies](QDialog&) {
      if (started) return;
      started = true;
      StartJobBySignal();
      running = Stack();
      copies = gJobCopies;
      SetParam(param::PRGW, copies + 5);  // what a refused start would count
      sim_->ClearLog();
    };
    dialogs_.QueueAnswer(1);
    c.command();
    dialogs_.whileOpen = nullptr;
    ASSERT_TRUE(started);
    EXPECT_EQ(Stack(), running);
    EXPECT_TRUE(sim_->Lines().empty());
    EXPECT_NE(ReadProgramFile("TORVIK.PRO").substr(traceBefore).find("refused: 7 runs"), std::string::npos);
    EXPECT_EQ(gCommandNumber, 0);
    EXPECT_EQ(gJobCopies, copies);
    SetParam(param::PRGW, 0);
    ASSERT_TRUE(RunUntilJobEnds());
  }
  StopProtocolTrace();
}

// Every window and question a main-window command opens at rest, taken from
// the command table (the parameter dialog on each of its pages, with its
// pages' chains, the pin test and the machine type among its buttons; the
// collet's question; every other one a command opens), on a machine
// referenced and not: the start signal starts a job while it is open, and
// every button of the window clicked, then the answer that closes it, push
// nothing above the job and send nothing; the job goes on to its end. (The
// homing question before digitizing, teach-in, jogging and the point moves
// pushes a state of its own, under which the signal starts nothing; the
// windows of digitizing, teach-in and the motor test are their running
// states', under which nothing starts either.)
TEST_F(PushAtRestTest, NothingAWindowACommandOpensAtRestPushesAboveAJobStartedUnderIt) {
  std::set<std::string> walked;
  int32_t clicks = 0;
  for (const bool referenced : {true, false}) {
    for (const TMainCommand& command : MainCommandTable([] {})) {
      const std::string name = command.component;
      if (name == "Beenden1" || name == "ExitBtn") continue;  // the way out ends the program
      SCOPED_TRACE(name + (referenced ? "" : ", not referenced"));
      TearDown();
      SetUp();
      ReadyAtRest();
      gMachineReferenced = referenced ? 1 : 0;
      gHasReferenceSwitches = 1;
      // The parameter dialog as the program has it, shown modally where a
      // command asks for it.
      std::unique_ptr<TPagesDlg> paramDialog;
      seams_.windows.showParamDialog = [&paramDialog](const char* page) {
        if (!paramDialog) paramDialog = std::make_unique<TPagesDlg>();
        paramDialog->ShowModal(page);
      };
      bool tried = false;
      bool started = false;
      std::vector<int32_t> running;
      std::string window;
      for (int32_t i = 0; i < 64; ++i) dialogs_.QueueAnswer(1);
      dialogs_.whileOpen = [&](QDialog& dialog) {
        if (tried) return;  // a window the buttons open in turn: answered as it comes
        tried = true;
        gMachineReferenced = 1;  // the job starts without a homing of its own
        if (!SignalStartsJob()) return;
        started = true;
        RunUntilStreaming();
        running = Stack();
        sim_->ClearLog();
        window = dialog.objectName().toStdString();
        for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
          if (!button->isEnabled() || button->isHidden()) continue;
          button->click();
          ++clicks;
        }
      };
      command.command();
      dialogs_.whileOpen = nullptr;
      seams_.windows.showParamDialog = nullptr;
      if (!started) continue;  // the command opens nothing at rest, or a question nothing starts under
      walked.insert(window);
      EXPECT_EQ(Stack(), running) << "in " << window;
      EXPECT_EQ(sim_->Lines(), std::vector<std::string>{}) << "in " << window;
      EXPECT_TRUE(JobRunning());
      ASSERT_TRUE(RunUntilJobEnds());
    }
  }
  std::string names;
  for (const std::string& name : walked) names += " " + name;
  std::printf("windows walked above a job:%s; buttons clicked: %d\n", names.c_str(), clicks);
  // The parameter dialog among them.
  EXPECT_TRUE(walked.count("PagesDlg"));
}

// The job's own window pushes for the job: the collet of its tool-change
// message works above the job that waits for the operator's change.
TEST_F(PushAtRestTest, TheJobsOwnToolChangeMessagePushesItsCollet) {
  ReadyAtRest();
  StartJobBySignal();
  TQtJobWindows windows;
  windows.MakeToolChangeMessage("Werkzeug wechseln", "Fr\xE4ser 3", true, false);
  dialogs_.whileOpen = [](QDialog& dialog) { dynamic_cast<TFahrMeldung&>(dialog).spannzangebtn->click(); };
  windows.ShowToolChangeMessage();
  dialogs_.whileOpen = nullptr;
  windows.FreeToolChangeMessage();
  EXPECT_EQ(gProgramState, psCommand);
  EXPECT_EQ(gCommandNumber, 30);
}

}  // namespace
