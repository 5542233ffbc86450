// OK of the parameter dialog: check boxes and radio buttons read back, every
// dialog value committed with what its change sets off, and the
// synchronisation with the controller requested. Value fields and combo
// boxes were taken into their dialog values when they were left.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/controller_status.h"
#include "core/base/ext_messages.h"
#include "core/base/param_kinds.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/commands/command_sequencer.h"
#include "core/commands/param_sync.h"
#include "core/link/controller_caps.h"
#include "core/link/serial_link.h"
#include "core/params/key_files.h"
#include "core/params/param_files.h"
#include "core/params/speed_limits.h"
#include "core/params/units.h"
#include "core/program/joystick_setup.h"
#include "core/program/program_flags.h"
#include "core/seams/main_view.h"
#include "core/seams/ui_texts.h"
#include "core/seams/windows.h"
#include "job/runner/job_runner.h"
#include "setupdlg/logic/change_flags.h"
#include "setupdlg/logic/param_dialog_logic.h"
#include "setupdlg/logic/shown_values.h"

namespace {

// OK works in one pass over the parameter table, where each entry holds the dialog's value beside
// the stored one. ReadSwitches first brings the switches' dialog values up to date; ParamFormOK
// then walks the pages in tab order and gives each control to TakeBack, whose branches add what a
// particular setting needs besides the commit. Branches that react to a change compare the two
// values before they commit, because they need the old one. Messages live outside the table and
// are copied afterwards, and EndTakeBack finally queues the sync command and refreshes two status
// panels.
constexpr int32_t kStatusTexts = 6;
constexpr int32_t kStandingText = 28;
constexpr int32_t kOnlineText = 21;
constexpr int32_t kOfflineText = 22;
constexpr int32_t kConnectionPanel = 0;
constexpr int32_t kMotionPanel = 2;
constexpr int32_t kAxisModePanel = 3;
constexpr int32_t kCopiesPanel = 5;
// A tool name and a message text keep at most this many characters.
constexpr std::size_t kToolNameChars = kToolNameSize - 1;
// One place of the record's buffer stays reserved for the terminating zero.
constexpr std::size_t kMessageTextChars = kExtMessageTextSize - 1;

// Indexes the table without a range check, so kNoParam has to be ruled out before the call.
TParamEntry& Entry(int32_t param) { return gParamTable[param]; }
bool Differs(int32_t param) { return Entry(param).dialogValue != Entry(param).value; }

// A value taken over without a trace line: the link's settings.
void TakeSilently(int32_t param) {
  // Makes the two values equal, so Differs is false from here on; callers test it first.
  Entry(param).value = Entry(param).dialogValue;
  Entry(param).changed = 1;
}

// What a new link or key setting needs besides the commit.
void MarkSetupChanged() {
  gParamsChanged = 1;
  ClearJobResumePoint();
}

// The main window's commands that save or load parameter files: disabled
// while the controller keeps the parameters.
void EnableParamFileMenus(bool enabled) {
  for (const char* item : {"ParamSichern", "ParamSichernals", "Laden1"}) SetMainEnabled(item, enabled);
}

// Cuts the text to size - 1 bytes and terminates it in every case. The size must be at least 1,
// since size - 1 is unsigned and would wrap at 0.
void CopyText(char* target, std::size_t size, const std::string& text) {
  const std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(target, text.data(), length);
  target[length] = '\0';
}

}  // namespace

// A control that was not filled or is disabled says nothing about the user's wish; the dialog
// value already in the table then stands.
bool TParamDialogLogic::Readable(const TParamControl& control) const {
  return Filled(control.name) && form_.Enabled(control.name);
}

// Must run before any TakeBack, which looks at dialog values and not at the boxes themselves.
void TParamDialogLogic::ReadSwitches() {
  for (const TParamControl& control : ParamControls()) {
    // Flags that belong to message records are no table numbers; TakeBackMessages reads those from
    // the form.
    if (control.param == kNoParam || ParamKind(control.param) != TParamKind::Number) continue;
    if (!Readable(control)) continue;
    if (control.kind == TControlKind::CheckBox) {
      Entry(control.param).dialogValue = form_.Checked(control.name) ? 1 : 0;
    } else if (control.kind == TControlKind::RadioButton && form_.Checked(control.name)) {
      // Radio buttons write only when checked, each with its own choice, so an unchecked one
      // cannot overwrite the value set by its checked neighbour.
      Entry(control.param).dialogValue = control.choice;
    }
  }
  // Repetition needs the start signal.
  if (Entry(param::WST).dialogValue == 0) {
    // Stands after the loop because it needs WST as just read from its own control. With WST at 0
    // the box is cleared, and AW follows only if that box may be read.
    form_.SetChecked("wiederholung", false);
    if (Readable(*FindControl("wiederholung"))) Entry(param::AW).dialogValue = 0;
  }
}

// The order matters: switches, then pages, then messages, then the sync request, which is queued
// once the values are in place.
void TParamDialogLogic::ParamFormOK() {
  ReadSwitches();
  for (const TParamPageInfo& page : ParamPages()) {
    for (const TParamControl& control : PageControls(page.page)) TakeBack(control);
    // The limits are applied once the machine page's values are committed, and only if a sync is
    // pending by then.
    if (page.page == TParamPage::Maschine && gParamsToSync) LimitSpeeds();
    // Cleared after the page's controls have been taken, because their branch in TakeBack relies
    // on it to know that names and colours on the form are real.
    if (page.page == TParamPage::Werk) toolPageFilled_ = false;
  }
  TakeBackMessages();
  EndTakeBack();
}

// Takes one control's dialog value into the table; the control's takeBack kind selects the side
// effects and its onChange flags go along with the commit.
void TParamDialogLogic::TakeBack(const TParamControl& control) {
  const int32_t param = control.param;
  if (param == kNoParam) return;
  const TChangeFlags flags = control.onChange;
  switch (control.takeBack) {
    case TTakeBack::NotHere:
    case TTakeBack::Message:
      return;
    case TTakeBack::ZeroPointMode:
      // Asked before the commit, while the old value can still be compared.
      if (Differs(param)) gPositionChanged = 1;
      CommitParamValue(param, flags);
      return;
    case TTakeBack::Language:
      // A commit that returns false ends the branch, so the texts are reloaded only for a new
      // language.
      if (!CommitParamValue(param, flags)) return;
      gLanguageIndex = Entry(param).value;
      form_.ApplyLanguage();
      // Panel texts were written in the former language and are set again from the new texts.
      MainView().SetStatusPanelText(kMotionPanel, UiText(kStatusTexts, kStandingText));
      MainView().SetStatusPanelText(kConnectionPanel, UiText(kStatusTexts, gOffline ? kOfflineText : kOnlineText));
      // A language replaces the item texts of the combo boxes.
      for (const TParamControl& combo : ParamControls()) {
        if (combo.kind == TControlKind::ComboBox) form_.SetItemIndex(combo.name, ShownItem(combo.shown, Entry(combo.param).value));
      }
      return;
    case TTakeBack::Stopwatch:
      // Opening and closing depend on the step between zero and nonzero. A change from 1 to 2
      // would do neither, yet it is still committed.
      if (Entry(param).dialogValue != 0 && Entry(param).value == 0) Windows().ShowStopwatch();
      if (Entry(param).dialogValue == 0 && Entry(param).value != 0) Windows().CloseStopwatch();
      CommitParamValue(param, flags);
      return;
    case TTakeBack::PositionWindow:
      if (Entry(param).dialogValue != 0 && Entry(param).value == 0) {
        Windows().ShowPositionWindow();
        if (gHas4thAxis) Windows().UpdatePositionWindow(4, FourthAxisLetter(Entry(param::X4PROG).value));
      }
      if (Entry(param).dialogValue == 0 && Entry(param).value != 0) Windows().ClosePositionWindow();
      CommitParamValue(param, flags);
      return;
    case TTakeBack::FileWindow:
      if (Entry(param).dialogValue == 0 && Entry(param).value != 0) Windows().CloseFileList();
      CommitParamValue(param, flags);
      return;
    case TTakeBack::ZeroPoint:
      // UX stands for all four offsets: the test looks at UX, UY, UZ and X4U together and
      // therefore has to run while none of them is committed. A control order that puts another
      // one before UX would hide that one's change.
      if (param == param::UX && gMachineReferenced &&
          (Differs(param::UX) || Differs(param::UY) || Differs(param::UZ) || Differs(param::X4U))) {
        gPositionChanged = 1;
      }
      CommitParamValue(param, flags);
      return;
    case TTakeBack::RotaryAxis:
      if (!CommitParamValue(param, flags | kSyncMachine | kResumePoint)) return;
      SpindleSurfaceSpeed();
      gParamsToSync = 1;
      // The field is refreshed after SpindleSurfaceSpeed has run, from the dialog value of X4AN in
      // thousandths: 12500 appears as 12.5.
      form_.SetNumber("x4auflw", ShownNumber(TShownAs::Thousandths, Entry(param::X4AN).dialogValue));
      return;
    case TTakeBack::Tangential:
      // Switching the knife on asks for homing again.
      if (Entry(param).value == 0 && Entry(param).dialogValue == 1) gMachineReferenced = 0;
      CommitParamValue(param, flags);
      return;
    case TTakeBack::ComPort:
      if (!CommitParamValue(param, flags)) return;
      // The port is set up after the commit, when the table already holds the new number.
      InitCOMPort();
      MarkSetupChanged();
      return;
    case TTakeBack::Keypad:
      if (!CommitParamValue(param, flags)) return;
      ReadKeysFile();
      MarkSetupChanged();
      gParamsToSync = 1;
      return;
    case TTakeBack::BaudRate:
      // An unchanged rate returns early, so the link is not initialised again for nothing.
      if (!Differs(param)) return;
      TakeSilently(param);
      InitCOMPort();
      MarkSetupChanged();
      return;
    case TTakeBack::Joystick:
      if (!CommitParamValue(param, flags)) return;
      InitJoystick();
      MarkSetupChanged();
      return;
    case TTakeBack::StepPort:
      if (!Differs(param)) return;
      // Called before the value is taken over, while the table still holds the old port beside the
      // new one.
      form_.StepPortChanged();
      TakeSilently(param);
      MarkSetupChanged();
      return;
    case TTakeBack::ControllerStore:
      // Switching from zero to nonzero marks the whole table as changed, up to the entry with a
      // null name that ends it. This has to precede the commit, which would remove the difference
      // being tested.
      if (Entry(param).dialogValue != 0 && Entry(param).value == 0) {
        for (TParamEntry* entry = gParamTable; entry->name != nullptr; ++entry) entry->changed = 1;
      }
      CommitParamValue(param, flags);
      // Becomes 1 only with the setting on and the program not offline; the button and the file
      // menus below are enabled in exactly the opposite case.
      gParamsOnController = Entry(param).value != 0 && !gOffline ? 1 : 0;
      form_.SetEnabled("BitBtn4", gParamsOnController == 0);
      EnableParamFileMenus(gParamsOnController == 0);
      return;
    case TTakeBack::ToolLengths: {
      CommitParamValue(param, flags);
      // Reads the committed value, so the length fields follow the setting that now applies.
      const bool editable = Entry(param).value != 0;
      for (int32_t tool = 1; tool <= kToolCount; ++tool) {
        form_.SetReadOnly("wlen" + std::to_string(tool), !editable);
      }
      return;
    }
    case TTakeBack::ToolPage:
      if (ParamKind(param) == TParamKind::ToolName) {
        // On an unfilled page the text fields do not hold the names, and reading them would
        // overwrite the stored ones.
        if (!toolPageFilled_) return;
        char* name = gToolNames[ToolNameIndex(param)];
        // The text is cut before the comparison, so an overlong entry whose kept part equals the
        // stored name does not count as a change.
        const std::string typed = form_.Text(control.name).substr(0, kToolNameChars);
        if (std::strncmp(name, typed.c_str(), kToolNameChars) != 0) {
          CopyText(name, kToolNameSize, typed);
          gParamsChanged = 1;
        }
        return;
      }
      // Without a filled page the colour's dialog value stays as it is; the commit runs either
      // way.
      if (toolPageFilled_) Entry(param).dialogValue = form_.Colour(control.name);
      CommitParamValue(param, flags);
      return;
    case TTakeBack::Plain:
    case TTakeBack::Repetition:
      if (ParamKind(param) != TParamKind::Number) return;
      CommitParamValue(param, flags);
      // A control may carry two parameters; the second is committed with the same flags.
      if (control.secondParam != kNoParam) CommitParamValue(control.secondParam, flags);
      return;
  }
}

// Writes straight into the message records, which have no separate dialog value; there is no
// commit and no comparison here.
void TParamDialogLogic::TakeBackMessages() {
  for (const TParamControl& control : PageControls(TParamPage::Meldung)) {
    if (control.takeBack != TTakeBack::Message) continue;
    TExtMessage& message = ExtMessageOfParam(control.param);
    switch (ParamKind(control.param)) {
      case TParamKind::MessageText: CopyText(message.text, kMessageTextChars + 1, form_.Text(control.name)); break;
      case TParamKind::StopFlag:
        // A flag whose box is unfilled or disabled keeps its recorded state.
        if (Readable(control)) message.stop = form_.Checked(control.name) ? 1 : 0;
        break;
      case TParamKind::AcknowledgeFlag:
        if (Readable(control)) message.acknowledge = form_.Checked(control.name) ? 1 : 0;
        break;
      default: break;
    }
  }
}

void TParamDialogLogic::EndTakeBack() {
  // The command number is set only if the state could be pushed; otherwise the current number is
  // left alone.
  if (PushState(psCommand)) gCommandNumber = cmdSyncParams;
  char copies[32];
  // Values 3 and 2 give "3:2". Two 32-bit numbers with signs, the colon and the final zero need at
  // most 24 characters, so 32 suffice.
  std::snprintf(copies, sizeof copies, "%d:%d", Entry(param::NUANZX).value, Entry(param::NUANZY).value);
  MainView().SetStatusPanelText(kCopiesPanel, copies);
  // SCHNENA wins when both are set; with neither set the panel is emptied.
  const char* axisMode = Entry(param::SCHNENA).value != 0 ? "T" : Entry(param::RAENA).value != 0 ? "R" : "";
  MainView().SetStatusPanelText(kAxisModePanel, axisMode);
}
