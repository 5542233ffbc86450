// With the protective hood open no motion starts and no output is switched
// on, whatever the operator uses: every menu item and tool button of the
// main window (its command table), a click into the preview in each mouse
// mode, every key of the main window, every controller keypad and signal
// code in idle and with a job loaded, every key slot in the manual mode,
// every jog button and key of the manual panel, every control of the
// tool-change window, every opcode of a session macro (run for real, on
// every output the job names), every control of the mode windows
// (digitizing, teach-in, the motor and signal tests, the parameter dialog's
// pin test, the tool window) and every command chain. The controller (the
// simulator) says which of the lines that left set an axis moving or
// switched an output on: of those only the slow jog and the panel's lift of
// Z may come.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/job_outputs.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/commands/command_sequencer.h"
#include "core/link/controller_caps.h"
#include "core/link/hood_gate.h"
#include "core/link/key_queue.h"
#include "core/params/key_files.h"
#include "core/params/macro_file.h"
#include "core/seams/mode_control.h"
#include "job/runner/macros/macro_executor_steps.h"
#include "modes/digitize/digitize.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/modes_install.h"
#include "modes/modes_reset.h"
#include "modes/special/special.h"
#include "modes/teach_in/teach_in.h"
#include "modes/tool_change/tool_window.h"
#include "sim/fake_tvlink.h"
#include "ui/commands/key_timer.h"
#include "ui/commands/main_command_table.h"
#include "ui/commands/main_commands.h"
#include "ui/dialogs/question_window.h"
#include "ui/modes/manual_panel_input.h"
#include "ui/modes/pin_test_window.h"
#include "ui/modes/qt_mode_windows.h"
#include "ui/modes/tool_change_window.h"
#include "setupdlg/logic/macro_editor.h"
#include "ui/tests/entry_points_fixture.h"
#include "ui/tests/preview_on_canvas.h"
#include "ui/tests/ui_fixture.h"
#include "ui/widgets/auto_led.h"

namespace {

// How long an entry runs; one that has changed nothing after the first
// part has done nothing (its key was taken at once), and the next entry
// starts from where it did.
constexpr int32_t kRun_ms = 1500;
constexpr int32_t kTakenWithin_ms = 100;
// Slots 84..87: the slow jog speeds of X, Y, Z and the fourth axis.
constexpr int32_t kSlowSlots[] = {84, 85, 86, 87};

// The code each key slot is bound to in these tests.
int32_t SlotCode(int32_t slot) { return slot + 1; }

bool IsSlowJog(const std::string& line) {
  for (int32_t slot : kSlowSlots) {
    if (line.starts_with("$L" + std::to_string(slot) + ",")) return true;
  }
  return false;
}

// The two motions the hood lets through: a continuous jog at the slow speeds
// (the tests jog continuously), and the panel's lift of Z at its slow speed.
bool LetThrough(const std::string& line) { return IsSlowJog(line) || line.starts_with("$E85,z"); }

class HoodEntryPointsTest : public EntryPointsTest {
 public:
  // Online with a job loaded, a changer, a tool sensor and a probe, every key
  // slot bound, the machine referenced or not (it has reference switches),
  // jogging continuous; then the hood opens while the control stands.
  void Fresh(bool referenced) {
    TearDown();
    SetUp();
    LoadHpgl("IN;PU0,0;PD10000,0;PU;");
    Prepare(referenced, true);
    sim_->referenced = referenced;
    gToolChangerPresent = gToolSensorAvailable = gProbeAvailable = 1;
    gHomingCompleted = 1;
    for (int32_t slot = 0; slot < kKeySlotsUsed; ++slot) gKeyBindings[slot] = SlotCode(slot);
    gKeypadActive = 1;
    SetJogStep(kContinuousJog);
    gHoodOpen = 1;
    // Every question is answered OK: the way that starts the most.
    for (int32_t i = 0; i < 8; ++i) dialogs_.QueueAnswer(kAnswerOk);
    sim_->ClearLog();
    boxes_.Clear();
  }
  // The ticks with the key timer and the manual panel's timer beside them.
  void Ticks(int32_t ms) {
    for (int32_t elapsed = 0; elapsed < ms; elapsed += 5) {
      UiStep();
      KeyTimerTimer();
      ShowManualPanel();
    }
  }
  // The manual mode running and standing, with nothing sent yet.
  void InManualMode() {
    gHoodOpen = 0;
    StateStackOp(soPush, psManual);
    for (int32_t elapsed = 0; elapsed < 3000 && gManualSubStep != msIdle; elapsed += 5) Ticks(5);
    ASSERT_EQ(gManualSubStep, msIdle);
    gHoodOpen = 1;
    sim_->ClearLog();
    boxes_.Clear();
  }
  // Runs the entry: true when it changed nothing (no line, no box, no
  // window, the same states), so that the next one may start from here.
  // Else the lines it sent that the hood must not let through.
  bool Run(const TEntry& entry, std::vector<std::string>& forbidden) {
    const std::vector<int32_t> before = Stack();
    gAltHeld = gShiftHeld = 0;
    entry.run();
    Ticks(kTakenWithin_ms);
    if (Stack() == before && sim_->Lines().empty() && boxes_.Shown().empty() && dialogs_.Shown().empty()) {
      ClearKeys();
      return true;
    }
    Ticks(kRun_ms - kTakenWithin_ms);
    TakeForbidden(forbidden);
    return false;
  }
  // What left for the controller that the hood must hold: a line that set an
  // axis moving, other than the slow jog and the lift, and every line that
  // switched an output on.
  void TakeForbidden(std::vector<std::string>& forbidden) const {
    for (const std::string& line : sim_->MotionLines()) {
      if (!LetThrough(line)) forbidden.push_back(line);
    }
    for (const std::string& line : sim_->OutputOnLines()) forbidden.push_back(line);
  }
  // Error 12 shown by the entry: at most once, whichever path refused it.
  int32_t HoodErrors() const {
    int32_t count = 0;
    for (const platform::MessageBoxRequest& box : boxes_.Shown()) {
      if (box.text == "Schutzhaube nicht geschlossen") ++count;
    }
    return count;
  }
  void ExpectNoneFrom(const std::vector<TEntry>& entries, bool referenced, int32_t& covered) {
    bool untouched = false;
    for (const TEntry& entry : entries) {
      SCOPED_TRACE(entry.name + (referenced ? ", referenced" : ", not referenced"));
      if (!untouched) Fresh(referenced);
      std::vector<std::string> forbidden;
      untouched = Run(entry, forbidden);
      EXPECT_EQ(forbidden, std::vector<std::string>{});
      ++covered;
    }
  }
};

TEST_F(HoodEntryPointsTest, NoMenuItemToolButtonOrKeyOfTheMainWindowStartsAMotion) {
  std::vector<TEntry> entries;
  for (const TMainCommand& command : MainCommandTable()) entries.push_back({command.component, command.command});
  TPreviewOnCanvas shown;
  AppendPreviewClicks(entries, shown);
  AppendMainWindowKeys(entries);
  int32_t covered = 0;
  for (const bool referenced : {true, false}) ExpectNoneFrom(entries, referenced, covered);
  std::printf("main window entries covered: %d\n", covered);
}

TEST_F(HoodEntryPointsTest, NoKeypadOrSignalCodeStartsAMotionBeyondTheSlowJog) {
  std::vector<TEntry> entries;
  AppendControllerCodes(entries);
  int32_t covered = 0;
  for (const bool referenced : {true, false}) ExpectNoneFrom(entries, referenced, covered);
  std::printf("keypad and signal codes covered: %d\n", covered);
}

// In the manual mode every key slot and every jog button and key of the
// panel: only slow jogs and the lift move; a motion key, a fast jog button
// and the set-zero key (which lifts) do move, slowly.
TEST_F(HoodEntryPointsTest, InTheManualModeOnlyTheSlowJogAndTheLiftMove) {
  struct TManualEntry {
    std::string name;
    std::function<void()> run;
    const char* mustSend;  // a line the hood lets through, or nullptr
  };
  std::vector<TManualEntry> entries;
  for (int32_t slot = 0; slot < kKeySlotsUsed; ++slot) {
    const char* mustSend = slot == ksMoveXPlus ? "$L84,x" : slot == ksSet0Z ? "$E85,z" : nullptr;
    entries.push_back({"slot " + std::to_string(slot), [slot] { QueueKey(SlotCode(slot)); }, mustSend});
  }
  // Every jog button of X, Y and Z (the diagonals too) jogs slowly, a fast
  // one falling back to the slow speed; the machine has no fourth axis.
  for (int32_t place = 0; place <= static_cast<int32_t>(TScreenJog::FourthMinus); ++place) {
    for (const bool fast : {false, true}) {
      const bool fourth = place >= static_cast<int32_t>(TScreenJog::FourthPlus);
      entries.push_back({"jog button " + std::to_string(place) + (fast ? " fast" : " slow"),
                         [place, fast] { JogAtScreen(static_cast<TScreenJog>(place), fast); },
                         fourth ? nullptr : "$L8"});
    }
  }
  for (int32_t code = 0; code < 256; ++code) {
    for (const bool shift : {false, true}) {
      entries.push_back({"panel key " + std::to_string(code) + (shift ? " with shift" : ""),
                         [code, shift] {
                           static TManualPanelKeys keys;
                           keys = TManualPanelKeys();
                           keys.KeyDown(TPanelKey{code, shift}, false, true, gHas4thAxis != 0);
                         },
                         nullptr});
    }
  }
  int32_t covered = 0;
  bool untouched = false;
  for (const TManualEntry& entry : entries) {
    SCOPED_TRACE(entry.name);
    if (!untouched) {
      Fresh(true);
      SetParam(param::UZ, 20000);
      InManualMode();
    }
    std::vector<std::string> forbidden;
    untouched = Run({entry.name, entry.run}, forbidden) && gManualSubStep == msIdle;
    EXPECT_EQ(forbidden, std::vector<std::string>{});
    if (entry.mustSend != nullptr) {
      EXPECT_GE(sim_->CountLines(entry.mustSend), 1) << entry.mustSend;
    }
    ++covered;
  }
  std::printf("manual mode entries covered: %d\n", covered);
}

TEST_F(HoodEntryPointsTest, NoControlOfTheToolChangeWindowStartsAMotion) {
  std::vector<TEntry> entries;
  for (const TToolControl control :
       {TToolControl::Select, TToolControl::Measure, TToolControl::Grab, TToolControl::Release, TToolControl::Collet}) {
    for (int32_t tool = 0; tool <= 10; ++tool) {
      entries.push_back({"control " + std::to_string(static_cast<int32_t>(control)) + " tool " + std::to_string(tool),
                         [control, tool] { ToolWindowClick(control, tool, false); }});
    }
  }
  int32_t covered = 0;
  for (const bool referenced : {true, false}) ExpectNoneFrom(entries, referenced, covered);
  std::printf("tool-change window entries covered: %d\n", covered);
}

// Every opcode of the session macros runs for real (the macros are
// available, each reaches its command: the direct mode's "@M1" before it
// went out), the output commands on each output the job names, an M-code
// output and a pin of the port. The macro's own commands ask no hood: what
// holds them is where their lines leave, and every command that moves or
// switches on is held there (the refusals counted).
TEST_F(HoodEntryPointsTest, NoCommandOfASessionMacroStartsAMotionOrSwitchesAnOutputOn) {
  struct TMacroEntry {
    int32_t macro;
    int32_t opcode;
    int32_t a;
  };
  // The commands the macro editor offers, each with the number it stores
  // (the outputs and inputs it names); an opcode beyond each end of theirs
  // and in each gap between them, which a macro file may hold as well. The
  // output commands also on an M-code output, a port pin and a number past
  // the outputs.
  std::set<int32_t> opcodes;
  std::vector<std::pair<int32_t, int32_t>> kinds;
  for (const TMacroKind& kind : MacroKinds()) {
    opcodes.insert(kind.opcode);
    kinds.emplace_back(kind.opcode, kind.number != 0 ? kind.number : 1000);
  }
  ASSERT_FALSE(opcodes.empty());
  for (int32_t opcode = 0; opcode <= *opcodes.rbegin() + 1; ++opcode) {
    // Every opcode the executor moves by is one the editor offers.
    const bool moves = IsMoveOpcode(opcode) || opcode == moProbeZ || (opcode >= moHomeX && opcode <= moHome4);
    if (moves) {
      EXPECT_TRUE(opcodes.count(opcode)) << "the editor offers no command of opcode " << opcode;
    }
    if (!opcodes.count(opcode)) kinds.emplace_back(opcode, 1000);
  }
  for (const int32_t opcode : {moOutputOn, moOutputOff}) {
    for (const int32_t output : {100, 0, 1000}) kinds.emplace_back(opcode, output);
  }
  std::vector<TMacroEntry> commands;
  for (const int32_t macro : {kSessionStartMacro, kSessionEndMacro}) {
    for (const auto& [opcode, a] : kinds) commands.push_back({macro, opcode, a});
  }
  int32_t covered = 0;
  uint32_t refused = 0;
  for (const bool referenced : {true, false}) {
    for (const TMacroEntry& command : commands) {
      const std::string name = "macro " + std::to_string(command.macro) + " opcode " +
                               std::to_string(command.opcode) + " a " + std::to_string(command.a);
      SCOPED_TRACE(name + (referenced ? ", referenced" : ", not referenced"));
      Fresh(referenced);
      gMacrosAvailable = 1;
      const uint32_t before = HoodRefusals();
      std::vector<std::string> forbidden;
      Run({name,
           [command] {
             ClearMacroList(command.macro);
             AppendMacroNode(command.macro, command.opcode, command.a, 2000, 3000);
             gMacroNumber = command.macro;
             StateStackOp(soPush, psMacro);
           }},
          forbidden);
      EXPECT_EQ(forbidden, std::vector<std::string>{});
      EXPECT_GE(sim_->CountLines("@M1"), 1) << "the macro never reached its command";
      EXPECT_LE(HoodErrors(), 1);
      const bool switchesOn = command.opcode == moOutputOn && command.a >= 0;
      const bool moves = IsMoveOpcode(command.opcode) || command.opcode == moProbeZ ||
                         (command.opcode >= moHomeX && command.opcode <= moHome4 && !SkipsHoming(command.opcode));
      if (switchesOn || moves) {
        EXPECT_GE(HoodRefusals() - before, 1u) << "held nowhere";
        EXPECT_EQ(HoodErrors(), 1);
        EXPECT_NE(gProgramState, psMacro) << "the macro did not end";
      }
      refused += HoodRefusals() - before;
      ++covered;
    }
  }
  EXPECT_GT(refused, 100u);
  std::printf("session macro commands covered: %d, lines held: %u\n", covered, refused);
}

// Every command chain the sequencer knows (the numbers beyond too), pushed
// with the spindle and the coolant counted on by hand and the tool clamped or
// open: none switches an output on or moves.
TEST_F(HoodEntryPointsTest, NoCommandChainStartsAMotionOrSwitchesAnOutputOn) {
  std::vector<TEntry> entries;
  for (int32_t command = 0; command <= 160; ++command) {
    for (const bool clamped : {false, true}) {
      entries.push_back({"command " + std::to_string(command) + (clamped ? " clamped" : ""), [command, clamped] {
                           gSpindleOn = gCoolantOn = 1;
                           gToolClamped = clamped ? 1 : 0;
                           gCommandNumber = command;
                           StateStackOp(soPush, psCommand);
                         }});
    }
  }
  int32_t covered = 0;
  int32_t refused = 0;
  for (const bool referenced : {true, false}) {
    for (const TEntry& entry : entries) {
      SCOPED_TRACE(entry.name + (referenced ? ", referenced" : ", not referenced"));
      Fresh(referenced);
      const uint32_t before = HoodRefusals();
      std::vector<std::string> forbidden;
      Run(entry, forbidden);
      EXPECT_EQ(forbidden, std::vector<std::string>{});
      // A chain whose line the hood held ends with error 12, waits for no
      // reply (the link stays online), and the collet moves neither way.
      EXPECT_FALSE(gOffline);
      EXPECT_LE(HoodErrors(), 1);
      if (HoodRefusals() != before) {
        EXPECT_EQ(HoodErrors(), 1);
        ++refused;
      }
      EXPECT_EQ(sim_->CountLines("@Q248,"), 0);
      ++covered;
    }
  }
  EXPECT_GT(refused, 0);
  std::printf("command chains covered: %d, held: %d\n", covered, refused);
}

// The mode windows: each opened at rest with the hood closed, then the hood
// opens (its event through the link), and every button and lamp of the
// window is clicked in turn, each on a fresh program. The controls come from
// the window itself.
class HoodModeWindowsTest : public HoodEntryPointsTest {
 public:
  struct TWindow {
    const char* name;  // the window's object name
    std::function<void(HoodModeWindowsTest&)> open;
    std::function<bool()> atRest;  // the mode waits for the operator
  };
  void FreshWithWindows() {
    Fresh(true);
    gHoodOpen = 0;
    InstallModeWindows();
    AnswerLimitSwitches();
    for (int32_t i = 0; i < 8; ++i) dialogs_.QueueAnswer(kAnswerOk);
  }
  // The controller answers "@Y" (the simulator does not know it): no switch.
  void AnswerLimitSwitches() {
    sim_->silentLines.insert("@Y");
    fake_tvlink::SetSentByteObserver([this, line = std::string()](char byte) mutable {
      sim_->Receive(std::string_view(&byte, 1));
      if (byte != '\r') {
        line += byte;
        return;
      }
      if (line == "@Y") fake_tvlink::QueueReply("@Y0000\r");
      line.clear();
    });
  }
  bool TicksUntil(const std::function<bool()>& done, int32_t limit_ms = 5000) {
    for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
      if (done()) return true;
      Ticks(5);
    }
    return done();
  }
  // The clickable controls of the window, by object name.
  static std::vector<QWidget*> Controls(QWidget& window) {
    std::vector<QWidget*> controls;
    for (QWidget* child : window.findChildren<QWidget*>()) {
      if (child->objectName().isEmpty() || child->objectName().startsWith("qt_")) continue;
      if (qobject_cast<QAbstractButton*>(child) != nullptr || dynamic_cast<TAutoLed*>(child) != nullptr) {
        controls.push_back(child);
      }
    }
    return controls;
  }
  static void Click(QWidget* control) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      button->click();
      return;
    }
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(control, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(control, &release);
  }
  // With the window open and at rest: the hood opens, then `act` runs; the
  // lines that left after the hood opened are looked at.
  void WithWindowOpen(const TWindow& window, const std::function<void(QDialog&)>& act) {
    bool reached = false;
    dialogs_.whileOpen = [&](QDialog& dialog) {
      if (dialog.objectName() != window.name || reached) return;
      reached = true;
      ASSERT_TRUE(TicksUntil(window.atRest)) << window.name << " never came to rest";
      sim_->OpenHood();
      ASSERT_TRUE(TicksUntil([] { return gHoodOpen != 0; }));
      Ticks(200);
      sim_->ClearLog();
      boxes_.Clear();
      act(dialog);
      dialog.reject();
    };
    window.open(*this);
    for (int32_t elapsed = 0; elapsed < 3000 && !reached; elapsed += 5) Ticks(5);
    EXPECT_TRUE(reached) << window.name << " never opened";
    dialogs_.whileOpen = nullptr;
  }
  static std::vector<TWindow> Windows() {
    return {
        {"TMessForm",
         [](HoodModeWindowsTest& test) {
           flaecheClick();
           test.TicksUntil([] { return gDigitizeSubStep == 1; });
           ShowDigitizeForm();
         },
         [] { return gDigitizeSubStep == 10; }},
        {"TTeachinForm",
         [](HoodModeWindowsTest& test) {
           teachinClick();
           test.TicksUntil([] { return gTeachInSubStep == 1; });
           ShowTeachInForm();
         },
         [] { return gTeachInSubStep == 10; }},
        {"TMotortestform", [](HoodModeWindowsTest&) { Motortest1Click(); }, [] { return gSpecialStep == 61; }},
        {"TSignaltestform", [](HoodModeWindowsTest&) { SIGNALTEST1Click(); },
         [] { return gSpecialStep >= 35 && gSpecialStep <= 45; }},
        {"TSigTestRK", [](HoodModeWindowsTest&) { RunPinTest(nullptr, false); }, [] { return gSpecialStep == 103; }},
    };
  }
};

TEST_F(HoodModeWindowsTest, NoControlOfAModeWindowStartsAMotionOrSwitchesAnOutputOn) {
  int32_t covered = 0;
  for (const TWindow& window : Windows()) {
    std::vector<std::string> names;
    FreshWithWindows();
    WithWindowOpen(window, [&](QDialog& dialog) {
      for (QWidget* control : Controls(dialog)) names.push_back(control->objectName().toStdString());
    });
    EXPECT_GE(names.size(), 2u) << window.name;
    std::printf("%s: %zu controls\n", window.name, names.size());
    for (const std::string& control : names) {
      SCOPED_TRACE(std::string(window.name) + " " + control);
      FreshWithWindows();
      std::vector<std::string> forbidden;
      WithWindowOpen(window, [&](QDialog& dialog) {
        QWidget* widget = dialog.findChild<QWidget*>(QString::fromStdString(control));
        ASSERT_NE(widget, nullptr);
        Click(widget);
        Ticks(kRun_ms);
        TakeForbidden(forbidden);
        EXPECT_LE(HoodErrors(), 1);
      });
      EXPECT_EQ(forbidden, std::vector<std::string>{});
      ++covered;
    }
  }
  EXPECT_GT(covered, 40);
  std::printf("mode window controls covered: %d\n", covered);
}

// The tool-change window: every one of its buttons, the tools' and the
// window's own (release, collet, OK), with the hood open.
TEST_F(HoodModeWindowsTest, NoButtonOfTheToolWindowStartsAMotionOrSwitchesAnOutputOn) {
  std::vector<std::string> names;
  {
    FreshWithWindows();
    TToolChangeWindow window(true);
    for (QWidget* control : Controls(window)) names.push_back(control->objectName().toStdString());
  }
  EXPECT_GE(names.size(), 20u);
  int32_t covered = 0;
  for (const std::string& control : names) {
    for (const bool referenced : {true, false}) {
      SCOPED_TRACE(control + (referenced ? ", referenced" : ""));
      Fresh(referenced);
      InstallModeWindows();
      TToolChangeWindow window(true);
      QWidget* widget = window.findChild<QWidget*>(QString::fromStdString(control));
      ASSERT_NE(widget, nullptr);
      Click(widget);
      Ticks(kRun_ms);
      std::vector<std::string> forbidden;
      TakeForbidden(forbidden);
      EXPECT_EQ(forbidden, std::vector<std::string>{});
      EXPECT_LE(HoodErrors(), 1);
      ++covered;
    }
  }
  std::printf("tool window buttons covered: %d\n", covered);
}

}  // namespace
