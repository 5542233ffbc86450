// The main window's commands against the simulated controller: the exact
// states each pushes under each guard, the questions it asks, and the save
// question that keeps unsaved changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/params/macro_file.h"
#include "core/program/dispatcher.h"
#include "core/program/program_flags.h"
#include "core/seams/main_view.h"
#include "core/seams/mode_control.h"
#include "core/seams/windows.h"
#include "job/load/job_origin.h"
#include "job/runner/job_runner.h"
#include "job/runner/macros/macro_executor.h"
#include "job/runner/macros/macro_executor_steps.h"
#include "ui/commands/main_commands.h"
#include "ui/dialogs/question_window.h"
#include "ui/tests/ui_fixture.h"

namespace {

using States = std::vector<int32_t>;
constexpr const char* kHoodError = "Schutzhaube nicht geschlossen";

class MainCommandsTest : public UiTest {
 protected:
  // The homing question, when one was shown: its No button's state.
  const TShownDialog* Question() const { return dialogs_.Shown().empty() ? nullptr : &dialogs_.Shown().back(); }
};

// A start or jog command under one set of guards.
struct TGuardCase {
  const char* what;
  bool referenced;
  bool switches;
  bool hood;
  int32_t answer;  // of the homing question; 0: none expected
  States pushed;   // above psFileLoaded
  int32_t command;  // gCommandNumber afterwards
  bool hoodError;
};

void RunGuardCases(MainCommandsTest& test, const std::vector<TGuardCase>& cases, const std::function<void()>& handler,
                   const std::function<void()>& setUp = [] {}) {
  for (const TGuardCase& c : cases) {
    SCOPED_TRACE(c.what);
    test.Prepare(c.referenced, c.switches);
    setUp();
    gHoodOpen = c.hood ? 1 : 0;
    if (c.answer != 0) test.dialogs_.QueueAnswer(c.answer);
    handler();
    // A state the command pushed meets the open hood at its first step.
    if (c.hoodError && gStateDepth > 0) RunStateStep();
    States expected{psFileLoaded};
    expected.insert(expected.end(), c.pushed.begin(), c.pushed.end());
    EXPECT_EQ(MainCommandsTest::Stack(), expected);
    EXPECT_EQ(gCommandNumber, c.command);
    EXPECT_EQ(test.Messages(), c.hoodError ? std::vector<std::string>{kHoodError} : std::vector<std::string>{});
    EXPECT_EQ(test.dialogs_.Shown().size(), c.answer != 0 ? 1u : 0u);
  }
}

TEST_F(MainCommandsTest, StartPushesTheJobWithHomingOrTheStartWithoutHomingOnTop) {
  SetParam(param::PRGW, 2);
  const std::vector<TGuardCase> cases = {
      {"hood open", false, true, true, 0, {}, 0, true},
      {"referenced", true, true, false, 0, {psJob}, 0, false},
      {"no reference switches", false, false, false, 0, {psJob, psCommand}, 1, false},
      {"homing question OK", false, true, false, kAnswerOk, {psJob, psHoming}, 0, false},
      {"homing question No", false, true, false, kAnswerNo, {psJob, psCommand}, 1, false},
      {"homing question cancelled", false, true, false, kAnswerCancel, {}, 0, false},
  };
  RunGuardCases(*this, cases, Start1Click);
  EXPECT_EQ(gJobCopies, 2);

  // Offline, or REFJOB, starts at once; a tangential knife whose fourth axis
  // is not referenced asks for homing even on a referenced machine.
  Prepare(false, true);
  gOffline = 1;
  Start1Click();
  EXPECT_EQ(Stack(), (States{psFileLoaded, psJob}));
  Prepare(false, true);
  SetParam(param::REFJOB, 1);
  Start1Click();
  EXPECT_EQ(Stack(), (States{psFileLoaded, psJob}));
  SetParam(param::REFJOB, 0);
  Prepare(true, true);
  gTangentialKnife = 1;
  SetParam(param::SCHNENA, 1);
  g4thAxisReferenced = 0;
  dialogs_.QueueAnswer(kAnswerNo);
  Start1Click();
  EXPECT_EQ(Stack(), (States{psFileLoaded, psJob, psCommand}));
  EXPECT_EQ(g4thAxisReferenced, 1);
}

TEST_F(MainCommandsTest, TheHomingQuestionOffersNoOnlyWithoutForcedHoming) {
  for (int32_t forced : {0, 1}) {
    Prepare(false, true);
    SetParam(param::FORCEHOM, forced);
    dialogs_.QueueAnswer(kAnswerCancel);
    int32_t stateWhileOpen = -1;
    dialogs_.whileOpen = [&stateWhileOpen](QDialog&) { stateWhileOpen = gProgramState; };
    Manuell1Click();
    ASSERT_NE(Question(), nullptr);
    EXPECT_EQ(Question()->name, "TFrage");
    EXPECT_EQ(Question()->texts.at("Label1"), "Zuerst Referenzfahrt durchführen...");
    EXPECT_EQ(Question()->enabled.at("BitBtn1"), forced == 0);
    EXPECT_EQ(stateWhileOpen, psQuestion);
    EXPECT_EQ(Stack(), States{psFileLoaded});
  }
}

TEST_F(MainCommandsTest, JoggingIsHomedFirstOrStartsWithoutHoming) {
  const std::vector<TGuardCase> manual = {
      {"referenced", true, true, false, 0, {psManual}, 0, false},
      {"no reference switches", false, false, false, 0, {psManual, psCommand}, 1, false},
      {"homing question OK", false, true, false, kAnswerOk, {psManual, psHoming}, 0, false},
      // The homing is refused at its start, and the jogging it was pushed for.
      {"OK with the hood open", false, true, true, kAnswerOk, {}, 0, true},
      {"homing question No", false, true, false, kAnswerNo, {psManual, psCommand}, 1, false},
      {"homing question cancelled", false, true, false, kAnswerCancel, {}, 0, false},
  };
  RunGuardCases(*this, manual, Manuell1Click, [] { gSoftLimitsActive = 1; });
  EXPECT_EQ(gSoftLimitsActive, 1);  // the cancelled question left them
  Prepare(false, false);
  gSoftLimitsActive = 1;
  Manuell1Click();
  EXPECT_EQ(gSoftLimitsActive, 0);

  // The joystick keeps the soft limits; with the hood open its homing is
  // refused at its start, and the joystick mode it was pushed for.
  const std::vector<TGuardCase> joystick = {
      {"OK with the hood open", false, true, true, kAnswerOk, {}, 0, true},
      {"No", false, true, false, kAnswerNo, {psJoystickMove, psCommand}, 1, false},
  };
  RunGuardCases(*this, joystick, joystickbtnClick, [] { gSoftLimitsActive = 1; });
  EXPECT_EQ(gSoftLimitsActive, 1);
}

TEST_F(MainCommandsTest, MachineCommandsSetTheirRequestAndPush) {
  struct Case {
    const char* what;
    std::function<void()> handler;
    bool referenced;
    bool hood;
    int32_t answer;
    States pushed;
    bool hoodError;
  };
  const Case cases[] = {
      {"homing", Referenz1Click, false, false, 0, {psHoming}, false},
      {"homing, hood open", Referenz1Click, false, true, 0, {}, true},
      {"position check", rehomingClick, true, false, 0, {psHoming}, false},
      {"position check, hood open", rehomingClick, true, true, 0, {}, true},
      {"zero point, referenced", NullpunktXY1Click, true, false, 0, {psPositionMove}, false},
      {"zero point, homing first", NullpunktXY1Click, false, false, kAnswerOk, {psPositionMove, psHoming}, false},
      {"zero point, declined", NullpunktXY1Click, false, false, kAnswerNo, {}, false},
      {"park position", Parken1Click, true, false, 0, {psPositionMove}, false},
      // The hood open before the command: refused before the homing question.
      {"zero point, hood open", NullpunktXY1Click, false, true, 0, {}, true},
      {"park position, hood open", Parken1Click, true, true, 0, {}, true},
      {"digitizing, homing first", flaecheClick, false, false, kAnswerOk, {psDigitize, psHoming}, false},
      {"teach-in, cancelled", teachinClick, false, false, kAnswerCancel, {}, false},
      {"teach-in", teachinClick, true, false, 0, {psTeachIn}, false},
      {"signal test", SIGNALTEST1Click, false, true, 0, {psSpecial}, false},
      {"motor test", Motortest1Click, false, false, 0, {psSpecial}, false},
      {"motor test, hood open", Motortest1Click, false, true, 0, {}, true},
      {"status information", Steuerung1Click, false, false, 0, {psSpecial}, false},
      {"joystick calibration", joycal1Click, false, false, 0, {psJoystickCalibrate}, false},
      {"factory settings", paramresetClick, false, false, 0, {psCommand}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(c.referenced, true);
    gHoodOpen = c.hood ? 1 : 0;
    gPositionMoveRequest = gSpecialRequest = gPositionCheckMode = 0;
    if (c.answer != 0) dialogs_.QueueAnswer(c.answer);
    c.handler();
    // A state the command pushed meets the open hood at its first step.
    if (c.hoodError && gStateDepth > 0) RunStateStep();
    States expected{psFileLoaded};
    expected.insert(expected.end(), c.pushed.begin(), c.pushed.end());
    EXPECT_EQ(Stack(), expected);
    EXPECT_EQ(Messages().size(), c.hoodError ? 1u : 0u);
  }
  Prepare(true, true);
  Parken1Click();
  EXPECT_EQ(gPositionMoveRequest, 5);
  NullpunktXY1Click();
  EXPECT_EQ(gPositionMoveRequest, 1);
  rehomingClick();
  EXPECT_EQ(gPositionCheckMode, 1);
  using THandler = void (*)();
  for (auto [handler, request] : {std::pair<THandler, int32_t>{SIGNALTEST1Click, 2}, {Motortest1Click, 3},
                                  {Steuerung1Click, 1}}) {
    handler();
    EXPECT_EQ(gSpecialRequest, request);
  }
  paramresetClick();
  EXPECT_EQ(gCommandNumber, 26);
}

TEST_F(MainCommandsTest, TheColletAsksOnlyWhenItWouldGoAgainstItsStartState) {
  struct Case {
    int32_t clamped, szdz;
    bool asks;
  };
  const Case cases[] = {{1, 1, true}, {0, 0, true}, {1, 0, false}, {0, 1, false}};
  for (const Case& c : cases) {
    for (int32_t answer : {kAnswerOk, kAnswerCancel}) {
      SCOPED_TRACE(std::to_string(c.clamped) + std::to_string(c.szdz) + " answer " + std::to_string(answer));
      Prepare(true, true);
      gToolClamped = static_cast<uint8_t>(c.clamped);
      SetParam(param::SZDZ, c.szdz);
      if (c.asks) dialogs_.QueueAnswer(answer);
      SpannzangebtnClick();
      const bool pushed = !c.asks || answer == kAnswerOk;
      EXPECT_EQ(Stack(), pushed ? (States{psFileLoaded, psCommand}) : States{psFileLoaded});
      if (pushed) {
        EXPECT_EQ(gCommandNumber, 30);
      }
      EXPECT_EQ(dialogs_.Shown().size(), c.asks ? 1u : 0u);
    }
  }
  // Offline, or while something runs, the collet is left alone.
  Prepare(true, true);
  gOffline = 1;
  SpannzangebtnClick();
  Prepare(true, true);
  StateStackOp(soPush, psManual);
  SpannzangebtnClick();
  EXPECT_EQ(Stack(), (States{psFileLoaded, psManual}));
}

// A 100 x 50 mm job on a machine that holds it at (10, 10) mm; each case
// moves it across one limit (as the limit check's own tests do).
class JobLimitQuestionTest : public MainCommandsTest {
 protected:
  void SetUp() override {
    MainCommandsTest::SetUp();
    LoadHpgl("IN;SP1;PU0,0;PD4000,0,4000,2000;PU;");
    gJobOriginX = gJobOriginY = 0.0;
    StartProtocolTrace(programDir_ + "TORVIK.PRO", "test");
  }
  void SetMachine() {
    const std::pair<int32_t, int32_t> values[] = {
        {param::NX, 0},     {param::MX, 300000},   {param::NY, 0},     {param::MY, 200000},
        {param::NZ, 0},     {param::MZ, 60000},    {param::ABNX, 0},   {param::ABMX, 200000},
        {param::ABNY, 0},   {param::ABMY, 150000}, {param::ABNZ, 0},   {param::ABMZ, 50000},
        {param::UX, 10000}, {param::UY, 10000},    {param::UZ, 20000}, {param::TLIFT, 5000},
        {param::WT1, 1000}, {param::WW, 1},        {param::SX, 1000},  {param::SY, 1000},
        {param::SZ, 1000},  {param::SP, 0},        {param::MA, 1},     {param::WPW1, 0},
    };
    for (const auto& [number, value] : values) SetParam(number, value);
  }
};

TEST_F(JobLimitQuestionTest, EachLimitCodeAsksUnderItsSwitchAndOnlyOkStarts) {
  struct Case {
    int32_t code;
    std::function<void(JobLimitQuestionTest&)> exceed;
    int32_t switchParam;
    const char* message;
    const char* note;
  };
  const Case cases[] = {
      {1, [](JobLimitQuestionTest& t) { t.SetParam(param::UX, 250000); t.SetParam(param::ABMX, 400000); }, param::AC,
       "Werkstück überschreitet Werkstückbereich", "Exceed workpiece area"},
      {2, [](JobLimitQuestionTest& t) { t.SetParam(param::UX, 150000); }, param::MBC,
       "Werkstück überschreitet Maschinengrenzen", "Exceed machine dimension"},
      {3, [](JobLimitQuestionTest& t) { t.SetParam(param::TLIFT, 25000); }, param::MBC,
       "Z-Nullpunkt und Sicherheitsabstand negativ", "Exceed Z to negative"},
      {4, [](JobLimitQuestionTest& t) { t.SetParam(param::WT1, 45000); t.SetParam(param::ABMZ, 70000); }, param::AC,
       "Z-Achse überschreitet Arbeitsbereich", "Exceed workpiece area Z"},
      {5, [](JobLimitQuestionTest& t) { t.SetParam(param::WT1, 40000); }, param::MBC,
       "Z-Achse überschreitet Maschinengrenze", "Exceed machine dimension Z"},
      {6, [](JobLimitQuestionTest& t) { t.SetParam(param::ABNZ, -1000); }, param::MBC,
       "Z-Achse überschreitet Maschinengrenze", "Exceed machine dimension Z-"},
  };
  for (const Case& c : cases) {
    for (int32_t answer : {0, kAnswerOk, kAnswerNo}) {  // 0: the switch is off
      SCOPED_TRACE("code " + std::to_string(c.code) + " answer " + std::to_string(answer));
      Prepare(true, true);
      SetMachine();
      c.exceed(*this);
      SetParam(param::AC, 0);
      SetParam(param::MBC, 0);
      if (answer != 0) {
        SetParam(c.switchParam, 1);
        dialogs_.QueueAnswer(answer);
      }
      Start1Click();
      EXPECT_EQ(Stack(), answer == kAnswerNo ? States{psFileLoaded} : (States{psFileLoaded, psJob}));
      if (answer == 0) {
        EXPECT_TRUE(dialogs_.Shown().empty());
        continue;
      }
      ASSERT_EQ(dialogs_.Shown().size(), 1u);
      EXPECT_EQ(dialogs_.Shown()[0].texts.at("Label1"), c.message);
      EXPECT_EQ(dialogs_.Shown()[0].texts.at("Label2"), "Trotzdem starten ?");
      EXPECT_TRUE(TraceHas(std::string("(") + c.note + ")"));
      // OK on the lifted Z below the limit lowers the lift to the zero point's height above the area.
      if (c.code == 3) {
        EXPECT_EQ(Param(param::TLIFT), answer == kAnswerOk ? 20000 : 25000);
      }
    }
  }
}

// Without a working area in Z (its lower limit at -19999999) OK would make
// the safety distance 20 m, shown as "+20000.00 mm": it stays within the
// parameter's range, and the next start asks again.
TEST_F(JobLimitQuestionTest, OkOnANegativeLiftKeepsTheSafetyDistanceInItsRange) {
  Prepare(true, true);
  SetMachine();
  SetParam(param::ABNZ, -19999999);
  SetParam(param::UZ, 0);
  SetParam(param::TLIFT, 10000);
  SetParam(param::MBC, 1);
  SetParam(param::AC, 0);
  dialogs_.QueueAnswer(kAnswerOk);
  Start1Click();
  ASSERT_EQ(dialogs_.Shown().size(), 1u);
  EXPECT_EQ(dialogs_.Shown()[0].texts.at("Label1"), "Z-Nullpunkt und Sicherheitsabstand negativ");
  EXPECT_EQ(Param(param::TLIFT), gParamTable[param::TLIFT].maximum);
  EXPECT_EQ(Param(param::TLIFT), 100000);
}

TEST_F(JobLimitQuestionTest, TheStartFromALaterPointDoesNotAskForThePenUpZ) {
  Prepare(true, true);
  SetMachine();
  SetParam(param::ABNZ, -1000);  // code 6
  SetParam(param::MBC, 1);
  seams_.windows.startFromChosen = true;
  seams_.windows.startFromMode = 1;
  seams_.windows.startFromValue = 40;
  Startab1Click();
  EXPECT_TRUE(dialogs_.Shown().empty());
  EXPECT_EQ(Stack(), (States{psFileLoaded, psJob}));
  EXPECT_EQ(gJobStartMode, 1);
  EXPECT_EQ(gJobStartValue, 40);
  EXPECT_TRUE(seams_.Called("ShowStartFromDialog"));

  // Cancelled: nothing; without switches the start without homing goes
  // first, and the fourth axis is not taken as referenced.
  Prepare(false, false);
  seams_.windows.startFromChosen = false;
  Startab1Click();
  EXPECT_EQ(Stack(), States{psFileLoaded});
  seams_.windows.startFromChosen = true;
  g4thAxisReferenced = 0;
  Startab1Click();
  EXPECT_EQ(Stack(), (States{psFileLoaded, psJob, psCommand}));
  EXPECT_EQ(g4thAxisReferenced, 0);
}

TEST_F(MainCommandsTest, TheSaveQuestionKeepsChangesThatWereNotSaved) {
  // Cancel ends the open command; No drops the changes; OK saves them.
  Prepare(true, true);
  gParamsChanged = 1;
  dialogs_.QueueAnswer(kAnswerCancel);
  Oeffnen1Click();
  EXPECT_TRUE(dialogs_.FileRequests().empty());
  EXPECT_EQ(gParamsChanged, 1);

  dialogs_.QueueAnswer(kAnswerNo);
  Oeffnen1Click();
  ASSERT_EQ(dialogs_.FileRequests().size(), 1u);
  EXPECT_EQ(dialogs_.FileRequests()[0].title.toStdString(), "Arbeitsdatei laden");
  EXPECT_EQ(gParamsChanged, 0);

  gParamsChanged = 1;
  gJobFile.clear();
  dialogs_.QueueAnswer(kAnswerOk);
  Oeffnen2Click();
  EXPECT_EQ(gParamsChanged, 0);
  EXPECT_NE(ReadProgramFile("TORVIK.TPI"), "");

  // The controller keeps the parameters: no question.
  gParamsChanged = 1;
  SetParam(param::PCC, 1);
  const std::size_t asked = dialogs_.Shown().size();
  Oeffnen1Click();
  EXPECT_EQ(dialogs_.Shown().size(), asked);
}

TEST_F(MainCommandsTest, AFailedSaveKeepsTheChangedFlagSoTheExitAsksAgain) {
  Prepare(true, true);
  gJobFile = programDir_ + "no-such-folder/job.plt";
  gParamsChanged = 1;
  EXPECT_FALSE(ParamSichernClick());
  EXPECT_EQ(gParamsChanged, 1);
  ASSERT_FALSE(Messages().empty());

  // The exit asks, the save fails again: the flag still stands and the
  // program stays open with the changes; so does opening another job.
  AppendMacroNode(kSessionEndMacro, 1, 0, 0, 0);
  dialogs_.QueueAnswer(kAnswerOk);
  Beenden1Click();
  EXPECT_EQ(dialogs_.Shown().size(), 1u);
  EXPECT_EQ(gParamsChanged, 1);
  EXPECT_EQ(RecordingView().CloseRequests(), 0);
  EXPECT_EQ(gExitPending, 0);
  EXPECT_EQ(Stack(), (States{psFileLoaded}));
  dialogs_.QueueAnswer(kAnswerOk);
  Oeffnen1Click();
  EXPECT_TRUE(dialogs_.FileRequests().empty());
  EXPECT_EQ(gParamsChanged, 1);

  gJobFile.clear();
  EXPECT_TRUE(ParamSichernClick());
  EXPECT_EQ(gParamsChanged, 0);
}

TEST_F(MainCommandsTest, ExitRunsTheSessionEndMacroFirst) {
  Prepare(true, true);
  AppendMacroNode(kSessionEndMacro, 1, 0, 0, 0);
  Beenden1Click();
  EXPECT_EQ(Stack(), (States{psIdle, psMacro}));
  EXPECT_EQ(gMacroNumber, kSessionEndMacro);
  EXPECT_EQ(gExitPending, 1);
  EXPECT_EQ(RecordingView().CloseRequests(), 0);
  gExitPending = 0;
}

// The exit while a job runs a chain of its own: every state it stopped is
// gone, none left below to come back, and the session-end macro runs.
TEST_F(MainCommandsTest, TheExitLeavesNoStateBelowItsMacro) {
  Prepare(true, true);
  gExitPending = 0;
  ClearMacroLists();
  AppendMacroNode(kSessionEndMacro, 1, 0, 0, 0);
  {
    const TPushScope job(StepPusher(1));
    StateStackOp(soPush, psJob);
    StateStackOp(soPush, psCommand);  // the job's chain
  }
  SettleStateStack();  // both run
  Beenden1Click();
  EXPECT_EQ(Stack(), (States{psIdle, psMacro}));
  EXPECT_EQ(gExitPending, 1);
  gExitPending = 0;
}

// An exit while leaving: the session-end macro the first exit started
// moves the machine; the second exit stops it and closes the window, and
// the macro never starts again (no move of its after the stop).
TEST_F(MainCommandsTest, ASecondExitStopsTheSessionEndMacroAndNeverStartsItAgain) {
  Prepare(true, true);
  sim_->referenced = true;
  sim_->moveUnitsPerTick = 1;
  gHomingCompleted = 1;
  gExitPending = 0;
  ClearMacroLists();
  gMacrosAvailable = 1;
  AppendMacroNode(kSessionEndMacro, moMoveX, 5000000, 0, 0);
  Beenden1Click();
  for (int32_t elapsed = 0; elapsed < 2000 && !sim_->Moving(); elapsed += 5) UiStep();
  ASSERT_TRUE(sim_->Moving());
  ASSERT_EQ(gProgramState, psMacro);
  const int32_t closes = RecordingView().CloseRequests();
  sim_->ClearLog();
  Beenden1Click();
  ASSERT_FALSE(sim_->Lines().empty());
  EXPECT_EQ(sim_->Lines().front(), "@B");
  EXPECT_EQ(RecordingView().CloseRequests(), closes + 1);
  EXPECT_EQ(Stack(), (States{psIdle}));
  // The window stays open here (the stand-in view only counts the
  // requests): nothing of the macro runs again meanwhile.
  for (int32_t elapsed = 0; elapsed < 2000; elapsed += 5) UiStep();
  for (const std::string& line : sim_->Lines()) EXPECT_FALSE(line.starts_with("$E")) << line;
  EXPECT_FALSE(sim_->Moving());
  EXPECT_EQ(gProgramState, psIdle);
  gExitPending = 0;
}

// The exit (and the window's closing) from a state that may have set the
// machine moving stops it first: "@B", and after a joystick jog every speed
// 0 too; from idle nothing goes out. The program ends all the same.
// The keys "s" and "k" start jogging, homed first on a machine that is not
// referenced; with the hood open it jogs unreferenced (slowly) instead.
TEST_F(MainCommandsTest, TheJogKeysHomeFirstUnlessTheHoodIsOpen) {
  for (const bool hood : {false, true}) {
    SCOPED_TRACE(hood);
    Prepare(false, true);
    gHoodOpen = hood ? 1 : 0;
    FormKeyPress('s');
    EXPECT_EQ(Stack(), hood ? (States{psFileLoaded, psManual}) : (States{psFileLoaded, psManual, psHoming}));
    EXPECT_TRUE(Messages().empty());
  }
  gHoodOpen = 0;
}

TEST_F(MainCommandsTest, ExitFromARunningStateStopsTheMachineFirst) {
  struct Case {
    const char* what;
    States pushed;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a job loaded, nothing runs", {}, {}},
      {"manual jogging", {psManual}, {"@B"}},
      {"a homing that never ends, for a job", {psJob, psHoming}, {"@B"}},
      {"a command on top of a joystick jog", {psJoystickMove, psCommand}, {"@B", "!X0", "!Y0", "!Z0"}},
      {"a joystick jog not begun", {psJoystickMove}, {"@B", "!X0", "!Y0", "!Z0"}},
      {"a homing not begun above a joystick jog", {psJoystickMove, psHoming}, {"@B", "!X0", "!Y0", "!Z0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(true, true);
    for (const int32_t state : c.pushed) StateStackOp(soPush, state);
    sim_->ClearLog();
    const int32_t closes = RecordingView().CloseRequests();
    Beenden1Click();
    EXPECT_EQ(sim_->Lines(), c.lines);
    EXPECT_EQ(RecordingView().CloseRequests(), closes + 1);
    EXPECT_EQ(gProgramState, psIdle);
  }
}

// Exit while a job runs: the job stops as its Stop would, at once (the
// program will not wait for the controller's word): "@B", the spindle's
// "D0" and the job's outputs off in one byte, the collet still holding the
// tool; no job line follows and nothing of the job runs on. With a
// session-end macro the macro runs after the stop. The spindle or the
// coolant switched on by hand goes off with the exit as well.
TEST_F(MainCommandsTest, ExitFromARunningJobStopsItAsItsStopDoes) {
  std::string longJob = "IN;SP1;PU0,0;";
  for (int32_t i = 1; i <= 400; ++i) longJob += "PD" + std::to_string(i % 2 * 4000) + "," + std::to_string(i * 100) + ";";
  for (const bool sessionEndMacro : {false, true}) {
    SCOPED_TRACE(sessionEndMacro ? "with a session-end macro" : "without a session-end macro");
    Prepare(true, true);
    gExitPending = 0;
    ClearMacroLists();
    if (sessionEndMacro) AppendMacroNode(kSessionEndMacro, 1, 0, 0, 0);
    LoadHpgl(longJob);
    sim_->referenced = true;
    sim_->jobLinesPerTick = 1;
    gReportedElement = 0;
    Start1Click();
    for (int32_t elapsed = 0; elapsed < 20000 && gReportedElement < 10; elapsed += 5) UiStep();
    ASSERT_GE(gReportedElement, 10);
    ASSERT_TRUE(JobRunning());
    gCoolantOn = 1;
    sim_->ClearLog();
    const int32_t closes = RecordingView().CloseRequests();
    Beenden1Click();
    const std::vector<std::string> stop = sim_->Lines();
    EXPECT_EQ(stop, (std::vector<std::string>{"@B", "D0", "A40", "@Q243,0"}));
    EXPECT_EQ(gCoolantOn, 0);
    EXPECT_EQ(SetOutputBits(-1000, 0, false), 0x40);  // only the collet: the tool stays clamped
    for (int32_t elapsed = 0; elapsed < 1000; elapsed += 5) UiStep();
    EXPECT_FALSE(JobRunning());
    EXPECT_FALSE(sim_->Moving());
    const std::vector<std::string>& after = sim_->Lines();
    for (std::size_t i = stop.size(); i < after.size(); ++i) {
      EXPECT_FALSE(after[i].starts_with("V") || after[i].starts_with("X") || after[i].starts_with("D")) << after[i];
    }
    // The window closes (the stand-in view only counts the requests), after
    // the macro with one.
    EXPECT_GT(RecordingView().CloseRequests(), closes);
    EXPECT_EQ(gExitPending, sessionEndMacro ? 1 : 0);
    EXPECT_EQ(gProgramState, psIdle);
  }
}

TEST_F(MainCommandsTest, OpeningAJobLoadsTheChosenFileAndKeepsItsFolderAndFilter) {
  Prepare(true, true);
  ResetStateStack();
  const std::string path = programDir_ + "part.plt";
  std::ofstream(path) << "IN;PU0,0;PD100,0;PU;\n";
  dialogs_.QueueFile(TFileChoice{path, 2});
  Oeffnen1Click();
  EXPECT_EQ(gJobFile, path);
  EXPECT_EQ(gProgramState, psFileLoaded);
  EXPECT_EQ(Setting(3), 2);
  dialogs_.QueueFile(TFileChoice{programDir_ + "gone.plt", 1});
  Oeffnen1Click();
  EXPECT_EQ(gJobFile, "");
  ASSERT_EQ(dialogs_.FileRequests().size(), 2u);
  EXPECT_EQ(dialogs_.FileRequests()[1].filterIndex, 2);
  EXPECT_EQ(dialogs_.FileRequests()[1].directory.toStdString() + "/", programDir_);
}

TEST_F(MainCommandsTest, HelpAndTheExternalEditorGoToTheDesktop) {
  gPdfFile = programDir_ + "TORVIK.PDF";
  HelpClick("bedienung");
  gPdfFile.clear();
  HelpClick("haftung");  // no manual: nothing
  std::snprintf(gExternalEditor, sizeof gExternalEditor, "%s", "gedit");
  gJobFile = programDir_ + "job.plt";
  Editor1Click();
  gJobFile.clear();
  Editor1Click();
  EXPECT_EQ(shell_.Requests(), (std::vector<std::string>{"open " + programDir_ + "TORVIK.PDF",
                                                         "start gedit " + programDir_ + "job.plt", "start gedit"}));
  // The built-in editor and the parameter dialog need the password, on
  // every page alike.
  gExternalEditor[0] = '\0';
  seams_.windows.passwordAccepted = false;
  Editor1Click();
  ParameterBtnClick();
  ParamPageClick("Koordinaten1");
  ParamPageClick("Signale1");  // refused: shows nothing
  seams_.windows.passwordAccepted = true;
  ParamPageClick("Signale1");
  seams_.windows.lastParamPage = 11;
  ParamPageClick("Werkzeuge1");
  seams_.windows.lastParamPage = 12;
  ParamPageClick("Maschine1");
  Editor1Click();
  EXPECT_EQ(seams_.CallsStartingWith("Show"),
            (TCallLog{"ShowParamDialog TSSignale", "ShowParamDialog TSWerk3", "ShowParamDialog TSMaschinenmasse",
                      "ShowEditor "}));
}

// The ten tool buttons change the job's tools: locked by the password like
// the parameter dialog.
TEST_F(MainCommandsTest, TheToolButtonsNeedThePassword) {
  Prepare(true, true);
  gParamsOnController = 1;
  gJobResumeElement = 5;
  seams_.windows.passwordAccepted = false;
  for (int32_t tool = 1; tool <= 10; ++tool) werk1Click(tool);
  EXPECT_EQ(Stack(), (States{psFileLoaded}));
  EXPECT_EQ(gJobResumeElement, 5);
  EXPECT_EQ(seams_.CallsStartingWith("CheckPassword").size(), 10u);
  seams_.windows.passwordAccepted = true;
  werk1Click(3);
  EXPECT_EQ(Stack(), (States{psFileLoaded, psCommand}));
  EXPECT_EQ(gJobResumeElement, 0);
}

TEST_F(MainCommandsTest, ToolPanelsAndViewButtons) {
  Prepare(true, true);
  gParamsOnController = 1;
  werk1Click(10);
  EXPECT_EQ(Stack(), (States{psFileLoaded, psCommand}));
  EXPECT_EQ(gCommandNumber, 25);

  SetParam(param::NCDREHEN, 270);
  drehbtnClick();
  EXPECT_EQ(Param(param::NCDREHEN), 0);
  EXPECT_EQ(gParamsChanged, 1);

  gViewMode = 1;
  for (int i = 0; i < 3; ++i) ansichtbtnClick("ansichtbtn");
  EXPECT_EQ(gViewMode, 1);

  // A fit that fails (no machine table) leaves the undo button off and
  // restores nothing.
  SetParam(param::MX, 0);
  SetParam(param::SX, 1234);
  ansichtbtnClick("a90btn");
  EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "aundobtn"), 0);
  SetParam(param::SX, 999);
  ansichtbtnClick("aundobtn");
  EXPECT_EQ(Param(param::SX), 999);
}

}  // namespace
