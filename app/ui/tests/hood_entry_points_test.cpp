// With the protective hood open no motion starts, whatever the operator
// uses: every menu item and tool button of the main window (its command
// table), a click into the preview in each mouse mode, every key of the main window, every controller keypad and signal
// code in idle and with a job loaded, every key slot in the manual mode,
// every jog button and key of the manual panel, every control of the
// tool-change window and every opcode of a session macro. The controller
// (the simulator) says which of the lines it took set an axis moving; of
// those only the slow jog and the panel's lift of Z may come.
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
#include "core/seams/mode_control.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/modes_install.h"
#include "modes/modes_reset.h"
#include "modes/tool_change/tool_window.h"
#include "ui/commands/key_timer.h"
#include "ui/commands/main_command_table.h"
#include "ui/commands/main_commands.h"
#include "ui/dialogs/question_window.h"
#include "ui/modes/manual_panel_input.h"
#include "ui/tests/entry_points_fixture.h"
#include "ui/tests/preview_on_canvas.h"
#include "ui/tests/ui_fixture.h"

namespace {

// How long an entry runs; one that has changed nothing after the first
// part has done nothing (its key was taken at once), and the next entry
// starts from where it did.
constexpr int32_t kRun_ms = 1500;
constexpr int32_t kTakenWithin_ms = 100;
// The macro opcodes the macro file knows (1..45), and one beyond each end.
constexpr int32_t kFirstOpcode = 0;
constexpr int32_t kLastOpcode = 46;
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
  // Else the motion lines it sent that the hood must not let through.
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
    for (const std::string& line : sim_->MotionLines()) {
      if (!LetThrough(line)) forbidden.push_back(line);
    }
    return false;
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
  for (int32_t place = 0; place <= static_cast<int32_t>(TScreenJog::FourthMinus); ++place) {
    for (const bool fast : {false, true}) {
      const bool right = place == static_cast<int32_t>(TScreenJog::Right);
      entries.push_back({"jog button " + std::to_string(place) + (fast ? " fast" : " slow"),
                         [place, fast] { JogAtScreen(static_cast<TScreenJog>(place), fast); },
                         right ? "$L84,x" : nullptr});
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
    if (entry.mustSend != nullptr) EXPECT_GE(sim_->CountLines(entry.mustSend), 1) << entry.mustSend;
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

TEST_F(HoodEntryPointsTest, NoCommandOfASessionMacroStartsAMotion) {
  std::vector<TEntry> entries;
  for (const int32_t macro : {kSessionStartMacro, kSessionEndMacro}) {
    for (int32_t opcode = kFirstOpcode; opcode <= kLastOpcode; ++opcode) {
      entries.push_back({"macro " + std::to_string(macro) + " opcode " + std::to_string(opcode), [macro, opcode] {
                           ClearMacroList(macro);
                           AppendMacroNode(macro, opcode, 1000, 2000, 3000);
                           gMacroNumber = macro;
                           StateStackOp(soPush, psMacro);
                         }});
    }
  }
  int32_t covered = 0;
  for (const bool referenced : {true, false}) ExpectNoneFrom(entries, referenced, covered);
  std::printf("session macro commands covered: %d\n", covered);
}

}  // namespace
