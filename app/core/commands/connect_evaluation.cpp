// Evaluation of the connect sequence's replies, in the order the program
// always applied them: later steps read flags that earlier ones set.
#include "core/commands/connect_evaluation.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/base/controller_status.h"
#include "core/base/ext_messages.h"
#include "core/base/job_outputs.h"
#include "core/base/param_numbers.h"
#include "core/commands/command_chain.h"
#include "core/commands/command_sequencer.h"
#include "core/commands/connect_queries.h"
#include "core/link/controller_caps.h"
#include "core/link/reply_fields.h"
#include "core/link/signal_assignments.h"
#include "core/params/fourth_axis.h"
#include "core/params/key_files.h"
#include "core/params/macro_file.h"
#include "core/params/param_change_log.h"
#include "core/params/registry_settings.h"
#include "core/params/speed_limits.h"
#include "core/params/units.h"
#include "core/seams/job_control.h"
#include "core/seams/main_view.h"
#include "core/seams/windows.h"

namespace {

// Versions from which the controller offers what the program then uses.
constexpr int32_t kVersionWithoutRampLimit = 16016;
// Versions are compared as the single number VersionFromReply builds, so 16000 stands for 1.60/00
// and 12000 for 1.20/00. An unreadable version is 0 and falls below each of these limits.
constexpr int32_t kVersionWithAxisSpeeds = 16000;
constexpr int32_t kVersionWithRehoming = 12000;
constexpr int32_t kVersionWithPositionWindow = 16020;
constexpr int32_t kRampLimitOfOldVersions = 700;

// Signal query lines sent by FillSignalQueries (the list may not hold all).
int32_t gInputQueriesSent = 0;
// Both counts are needed after the replies are in: ReadBackSignalAssignments finds the first
// output reply by adding the number of input queries that went out.
int32_t gOutputQueriesSent = 0;

// The pointer leads into gCommandReplies, so it holds the connect replies only until the signal
// queries overwrite those slots.
const char* Reply(const char* query) { return ConnectReply(query); }
bool Assigned(const char* query) { return SignalAssigned(Reply(query)); }
char Value(const char* query) { return ValueChar(Reply(query)); }
// Tells a setting the controller reported from one it left unanswered. Callers use it to keep the
// present flag when no comma, and so no value, came back.
bool Answered(const char* query) { return std::strchr(Reply(query), ',') != nullptr; }
// Probe block and length sensor share input 221 and the watch setting C35.
bool ProbeInputUsable() { return Assigned("&I221") && (Value("&C35") == '1' || Value("&C35") == '3'); }

void SetAll(void (*set)(const char*, bool), std::initializer_list<const char*> names, bool on) {
  for (const char* name : names) set(name, on);
}

// The 64-bit parameter matters for INT32_MIN: its magnitude 2147483648 does not fit 32 bits and is
// capped to 2147483647.
int32_t AbsoluteValue(int64_t value) {
  const int64_t magnitude = std::llabs(value);
  return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

// Takes the values the later steps correct. RMPX may be capped by TakeVersion, and RMPX and GSX
// are replaced by the per-axis values in TakeAxisSpeeds where the version has them, so this step
// must come first. A reply without a number leaves its parameter as it was.
void TakeAxisValues() {
  struct Row {
    const char* query;
    char separator;
    int32_t param;
  };
  // The separator is the character the number follows. The replies to &M, &R and &S have no comma
  // before it, so their own letter serves instead.
  static constexpr Row kRows[] = {
      {"&ZX", ',', param::AZX},    {"&ZY", ',', param::AZY},    {"&ZZ", ',', param::AZZ},
      {"&NX", ',', param::ANX},    {"&NY", ',', param::ANY},    {"&NZ", ',', param::ANZ},
      {"&YX", ',', param::FX},     {"&YY", ',', param::FY},     {"&YZ", ',', param::FZ},
      {"&M", 'M', param::GMAX},    {"&R", 'R', param::RMPX},    {"&S", 'S', param::GSX},
      {"&UX", ',', param::SPIELX}, {"&UY", ',', param::SPIELY}, {"&UZ", ',', param::SPIELZ},
      {"&OX", ',', param::OFFSETX}, {"&OY", ',', param::OFFSETY}, {"&OZ", ',', param::OFFSETZ},
  };
  int32_t value = 0;
  for (const Row& row : kRows) {
    if (NumberAfter(Reply(row.query), row.separator, value)) TakeControllerValue(row.param, value);
  }
  // Divided by 10 with the remainder dropped, then made positive: -1234 becomes -123 and is stored
  // as 123.
  if (NumberAfter(Reply("&C23"), ',', value)) TakeControllerValue(param::TAKTLAENGE, AbsoluteValue(value / 10));
  // Passed with logged = false, so a changed port leaves no entry in the parameter change log.
  if (NumberAfter(Reply("&C50"), ',', value)) TakeControllerValue(param::LPT1PORT, AbsoluteValue(value), false);
}

// The wait options are enabled for assigned inputs and otherwise left as they are; nothing here
// disables them. A missing output 244 works the other way: it switches the job features off and
// hides their group.
void TakeWaitInputsAndControllerNumber() {
  if (Assigned("&I255")) SetAll(SetDialogEnabled, {"wartenaufstart", "wiederholung"}, true);
  if (Assigned("&I233")) SetDialogEnabled("wartenaufz", true);
  if (Assigned("&I228")) SetDialogEnabled("wartenaufspindel", true);
  if (Assigned("&I227")) SetDialogEnabled("wartenaufspannung", true);
  if (!Assigned("&Q244")) {
    gJobFeaturesEnabled = 0;
    SetDialogVisible("GroupBox27", false);
  }
  int32_t number = 0;
  gControllerNumber = NumberAfter(Reply("@V4"), 'V', number) ? number : 0;
}

// Runs before gHas4thAxis is known, so the three values are taken whenever the controller reports
// them, whether or not a 4th axis is fitted.
void TakeFourthAxisValues() {
  int32_t value = 0;
  if (NumberAfter(Reply("&ZU"), ',', value)) TakeControllerValue(param::X4AZ, value);
  if (NumberAfter(Reply("&NU"), ',', value)) TakeControllerValue(param::X4AN, value);
  if (NumberAfter(Reply("&YU"), ',', value)) TakeControllerValue(param::X4F, value);
}

// Sets gControllerVersion, which TakeAxisSpeeds, TakeRehoming and TakePositionWindow read, so it
// must run before them.
void TakeVersion() {
  gControllerVersion = VersionFromReply(Reply("@V1"));
  SetAll(SetDialogEnabled, {"Label238", "Label239", "stepport"}, false);
  if (gControllerVersion >= kVersionWithoutRampLimit) return;
  for (int32_t ramp : {param::RMPX, param::RMPY, param::RMPZ, param::X4RMP}) {
    // Lowering the maximum as well as the value makes the range check of the later parameter
    // read-back refuse ramps above 700. A present value of 900 becomes 700; one of 500 stays.
    gParamTable[ramp].maximum = kRampLimitOfOldVersions;
    if (gParamTable[ramp].value > kRampLimitOfOldVersions) TakeControllerValue(ramp, kRampLimitOfOldVersions);
  }
}

// Returns whether the changer also uses the 4th axis (CBMATCX4 checked).
bool TakeToolChanger() {
  // Starts from "changer present, without 4th axis" and corrects that for the answers '0' and '2'.
  // Any other answer, a missing one included, keeps the starting state and leaves
  // gToolChangerPresent unchanged.
  SetDialogChecked("CBMATC", true);
  SetDialogChecked("CBMATCX4", false);
  const char changer = Value("&C495");
  if (changer == '0') {
    gToolChangerPresent = 0;
    SetAll(SetDialogEnabled, {"Button10", "Button11", "Button12", "Button16", "Button24"}, false);
    // The fifth choice, "Ja, mit Wechsler".
    MainView().RemoveComboItem(TViewForm::ParamDialog, "werkwech", 4);
    SetDialogChecked("CBMATC", false);
    return false;
  }
  if (changer == '2') {
    // The result is not yet final: EvaluateConnectReplies combines it with the 4th axis, rotary,
    // knife and double head flags, which are set later.
    SetDialogChecked("CBMATCX4", true);
    return true;
  }
  return false;
}

void HideMacros() {
  SetDialogVisible("TSMakro", false);
  SetMainVisible("Makro1", false);
}

// Must follow TakeToolChanger, because a present changer keeps the macros available even when C492
// is '0'. OMAK merely hides the macro controls; the lists and gMacrosAvailable stay untouched.
void TakeMacrosAndKeypad() {
  SetDialogChecked("CBMMakro", true);
  if (Value("&C492") == '0' && !gToolChangerPresent) {
    ClearMacroLists();
    gMacrosAvailable = 0;
    HideMacros();
    SetDialogChecked("CBMMakro", false);
  }
  if (Param(param::OMAK) != 0) HideMacros();
  // Needs both a C36 character above '0' and loaded key bindings; either one alone leaves the
  // keypad off.
  gKeypadActive = Value("&C36") > '0' && gKeyBindingsLoaded != 0 ? 1 : 0;
}

// Unlike the wait options, the collet controls are set in both directions, so a controller without
// output 248 gets them disabled.
void TakeColletSignals() {
  if (Assigned("&I234")) SetDialogEnabled("wartenaufzoben", true);
  gInput220Assigned = Assigned("&I220") ? 1 : 0;
  const bool collet = Assigned("&Q248");
  SetMainEnabled("Spannzangebtn", collet);
  SetDialogEnabled("szangedefzu", collet);
  gClampSensorAssigned = Assigned("&I219") ? 1 : 0;
}

// Derives clamped or open from the present level of output 248. A missing reply counts as open,
// which also makes the active tool 0.
void TakeColletState() {
  // "@Q248,1": the character after the number and its comma.
  const char* state = std::strstr(Reply("@Q248"), "@Q248,");
  // SZDZ inverts the meaning of the output: at 0 the reply "@Q248,1" means clamped, otherwise
  // "@Q248,0" does.
  const char clampedState = Param(param::SZDZ) != 0 ? '0' : '1';
  // The text searched for is six characters long, so index 6 is the state itself, or the closing
  // NUL if the reply ends there.
  if (state != nullptr && state[6] == clampedState) {
    gToolClamped = 1;
    JobControl().SetOutputBits(kCollet);
    int32_t tool = 0;
    int32_t unused = 0;
    // A clamped tool is taken to be the one stored as last used. If that setting cannot be read,
    // the active tool and the status panel keep what they had.
    if (ReadSetting(setting::LastTool, &tool, &unused, nullptr)) {
      JobControl().SetActiveTool(tool);
      MainView().SetStatusPanelText(1, std::to_string(tool).c_str());
    }
    return;
  }
  gToolClamped = 0;
  JobControl().SetOutputBits(-kCollet);
  JobControl().SetActiveTool(0);
}

// Probe and length sensor each need their own setting at '1' and the input they share; with the
// input unusable both are off, whatever C491 and C490 say.
void TakeProbeAndLengthSensor() {
  gProbeAvailable = Value("&C491") == '1' && ProbeInputUsable() ? 1 : 0;
  SetAll(SetDialogEnabled, {"surfaceblock", "Label128", "Label129"}, gProbeAvailable != 0);
  SetDialogChecked("CBMTaster", gProbeAvailable != 0);

  gToolSensorAvailable = Value("&C490") == '1' && ProbeInputUsable() ? 1 : 0;
  SetDialogChecked("CBMLaenge", gToolSensorAvailable != 0);
  if (gToolSensorAvailable) return;
  SetAll(SetDialogEnabled, {"Button17", "Button18", "Button19", "Button20", "Button25"}, false);
  // Length measuring is set to 0 in either case, but the change is logged only if the controller
  // did answer C490.
  TakeControllerValue(param::WLENA, 0, Answered("&C490"));
}

// Sets gHas4thAxis before the rotary engraving and tangential knife flags, which are both forced
// to 0 without a 4th axis.
void TakeFourthAxis() {
  gHas4thAxis = Value("&C489") == '1' ? 1 : 0;
  SetAll(SetDialogVisible, {"X4Btn", "X4Btn2", "X4Btn4", "X4Btn5"}, gHas4thAxis != 0);
  SetDialogChecked("CBM4Achse", gHas4thAxis != 0);

  // The reply is tested without the leading comma here.
  gHas4thAxisReference = std::strstr(Reply("&I238"), "000h,0,0") == nullptr ? 1 : 0;
  SetAll(SetDialogEnabled,
         {"x4refricht", "x4refreihe", "x4ref1", "x4ref2", "x4offset", "Label162", "Label173", "Label166",
          "Label172", "Label175", "Label170"},
         gHas4thAxisReference != 0);

  gRotaryEngraving = Value("&C496") == '1' && gHas4thAxis ? 1 : 0;
  SetDialogChecked("CBMRundgravur", gRotaryEngraving != 0);
  gTangentialKnife = Value("&C497") == '1' && gHas4thAxis ? 1 : 0;
  SetDialogChecked("CBMTangential", false);
  if (gTangentialKnife) SetDialogChecked("CBMTangential", true);
}

// Settings guarded by Answered keep their former value when the controller is silent about them.
// The reference switch flag set here is read by TakeRehoming, so that step has to come later.
void TakeOptions() {
  gFeedOverride = OverrideFromReply(Reply("@O"), 'O', gFeedOverride);
  if (Answered("&C30")) gAnalogSpindleAvailable = Value("&C30") != '0' ? 1 : 0;
  if (Assigned("&I251")) SetDialogEnabled("sensorautomatik", true);
  if (Assigned("&I250")) SetDialogEnabled("sensorreferenzfahrt", true);
  // Turns the digit into a number, '2' into 2. The value 2 makes sub-step 60 start the parameter
  // read-back.
  if (Answered("&C488")) gParamSetOrigin = Value("&C488") - '0';
  if (gParamSetOrigin == 0) SetMainEnabled("paramreset", false);

  // One assigned input out of the four is enough for the machine to count as having reference
  // switches.
  const bool noReferenceSwitch =
      !Assigned("&I238") && !Assigned("&I235") && !Assigned("&I236") && !Assigned("&I237");
  gHasReferenceSwitches = noReferenceSwitch ? 0 : 1;
  SetMainEnabled("Referenz1", !noReferenceSwitch);
  SetMainEnabled("RefBtn", !noReferenceSwitch);

  if (Answered("&C487")) {
    gDoubleHead = Value("&C487") != '0' ? 1 : 0;
    SetDialogChecked("CBMDoppelkopf", gDoubleHead != 0);
  }
  // Slots count from 1 and their sensors from input 201, so slot 1 uses the reply to &I201 and
  // slot 2 the one to &I202.
  for (int32_t slot = 1; slot <= kChangerSlotCount; ++slot) {
    gSlotHasSensor[slot] = Assigned(CommandLine("&I%d", 200 + slot).c_str()) ? 1 : 0;
  }
}

// Without an answer to C486 the controls stay as they are. An unusable probe input outranks the
// setting: digitizing is then unchecked and cannot be selected.
void TakeDigitizing() {
  if (!Answered("&C486")) return;
  if (!ProbeInputUsable()) {
    SetMainEnabled("flaeche", false);
    SetDialogChecked("CBMDigitalisieren", false);
    SetDialogEnabled("CBMDigitalisieren", false);
    return;
  }
  const bool digitizing = Value("&C486") == '1';
  SetMainEnabled("flaeche", digitizing);
  SetDialogChecked("CBMDigitalisieren", digitizing);
  SetDialogEnabled("CBMDigitalisieren", true);
}

// The level of input 222 counts only when the input is assigned; otherwise the hood is taken as
// closed.
void TakeHood() {
  gHoodInputAssigned = Assigned("&I222") ? 1 : 0;
  gHoodOpen = gHoodInputAssigned && Value("@I222") == '1' ? 1 : 0;
}

// Replaces the common values of TakeAxisValues with one value per axis. The reply to &MU serves
// two parameters, X4GM and X4GE.
void TakeAxisSpeeds() {
  if (gControllerVersion < kVersionWithAxisSpeeds) return;
  struct Row {
    const char* query;
    int32_t param;
  };
  static constexpr Row kRows[] = {
      {"&MX", param::GMX},  {"&MY", param::GMY},  {"&MZ", param::GMZ},  {"&MU", param::X4GM},
      {"&MU", param::X4GE}, {"&RX", param::RMPX}, {"&RY", param::RMPY}, {"&RZ", param::RMPZ},
      {"&RU", param::X4RMP}, {"&SX", param::GSX}, {"&SY", param::GSY}, {"&SZ", param::GSZ},
      {"&SU", param::X4GS},
  };
  int32_t value = 0;
  for (const Row& row : kRows) {
    if (NumberAfter(Reply(row.query), ',', value)) TakeControllerValue(row.param, value);
  }
}

// Disabled first and enabled again only if version, C12 and reference switches all allow it.
void TakeRehoming() {
  SetMainEnabled("rehoming", false);
  if (gControllerVersion >= kVersionWithRehoming && Value("&C12") == '1' && gHasReferenceSwitches) {
    SetMainEnabled("rehoming", true);
  }
}

// Input numbers are filled in before the assignment test, because that test sets the number of a
// message without an assigned input to 0. Swapping the two would bring unassigned inputs back.
void TakeExternalMessages() {
  if (Answered("&C47")) gExtMessagesEnabled = Value("&C47") != '0' ? 1 : 0;
  if (gExtMessagesEnabled) {
    for (int32_t k = 1; k <= kExtMessageCount; ++k) ExtMessage(k).inputNumber = ExtMessageInput(k);
  }
  SetDialogVisible("TSMeldung", gExtMessagesEnabled != 0);
  SetDialogChecked("CBMMeldung", gExtMessagesEnabled != 0);
  for (int32_t k = 1; k <= kParamExtMessageCount; ++k) {
    if (Value(CommandLine("@I%d", ExtMessageInput(k)).c_str()) == '1') ExtMessage(k).active = 1;
    if (!Assigned(CommandLine("&I%d", ExtMessageInput(k)).c_str())) ExtMessage(k).inputNumber = 0;
  }
  if (!gExtMessagesEnabled) return;
  // Relies on the zeros the loop above left, so it has to run last.
  for (int32_t k = 1; k <= kExtMessageCount; ++k) {
    if (ExtMessage(k).inputNumber == 0) Windows().DisableExtMessageControls(k);
  }
}

void TakeClockAndOutput218() {
  TakeControllerValue(param::TAKTINV, Value("&C45") == '1' ? 1 : 0);
  gOutput218Assigned = Assigned("&Q218") ? 1 : 0;
}

// Older versions get POSANZ = 0 as well as a closed window. For newer ones the stored choice
// decides, and the 4th axis letter is passed on only after the window was shown and reports itself
// open.
void TakePositionWindow() {
  if (gControllerVersion < kVersionWithPositionWindow) {
    Windows().ClosePositionWindow();
    TakeControllerValue(param::POSANZ, 0);
    SetDialogEnabled("PosAnzeige", false);
    return;
  }
  if (Param(param::POSANZ) == 0) return;
  Windows().ShowPositionWindow();
  const char letter = FourthAxisLetter(Param(param::X4PROG));
  if (gHas4thAxis && letter != '\0' && gPositionWindowOpen) Windows().UpdatePositionWindow(4, letter);
}

// strtok-like: the next token of text not made of delimiters; false at the end.
bool NextToken(const char*& text, const char* delimiters, std::string& token) {
  while (*text != '\0' && std::strchr(delimiters, *text) != nullptr) ++text;
  // At the end of the text the token keeps its former content, so callers must test the result.
  if (*text == '\0') return false;
  token.clear();
  while (*text != '\0' && std::strchr(delimiters, *text) == nullptr) token += *text++;
  // Steps over the delimiter that ended the token, which lets the next call use a different
  // delimiter set. Several delimiters in a row count as one, so there are no empty tokens.
  if (*text != '\0') ++text;
  return true;
}

}  // namespace

// Does no range check; a caller that needs one, such as sub-step 65 of the read-back, makes it
// beforehand. The change is logged before the old value is overwritten.
void TakeControllerValue(int32_t number, int32_t value, bool logged) {
  TParamEntry& entry = gParamTable[number];
  if (logged && entry.value != value) LogParamChange(number, entry.value, value);
  entry.value = value;
  entry.sentValue = value;
}

int32_t VersionFromReply(const char* reply) {
  const char* text = TextAfter(reply, 'V');
  if (text == nullptr) return 0;
  std::string major;
  std::string minor;
  std::string patch;
  // The build letters R and D end the patch number ("1.60/40R").
  if (!NextToken(text, "./", major) || !NextToken(text, "./", minor) || !NextToken(text, "./RD", patch)) return 0;
  // Worked out in 64 bits because a large major number would overflow: 300000 * 10000 is
  // 3000000000, past INT32_MAX, and gives 0.
  const int64_t version = int64_t{DecimalAt(major.c_str())} * 10000 + int64_t{DecimalAt(minor.c_str())} * 100 +
                          DecimalAt(patch.c_str());
  // Numbers past what a version can hold make no version the program knows.
  return version < INT32_MIN || version > INT32_MAX ? 0 : static_cast<int32_t>(version);
}

// Examples: 87 becomes 90, 85 stays 85 and 0 becomes 100. A negative number is returned unchanged.
int32_t OverrideFromReply(const char* reply, char letter, int32_t current) {
  int32_t percent = 0;
  if (!NumberAfter(reply, letter, percent)) return current;
  if (percent == 0) return 100;
  if (percent > 0 && percent % 5 != 0) {
    // Raised to the next multiple of 5; near the largest number, where that
    // has no room, to the one below.
    const int64_t raised = int64_t{percent} + 5 - percent % 5;
    // For 2147483647 the next multiple would be 2147483650, so the result is 2147483645.
    percent = raised > INT32_MAX ? percent - percent % 5 : static_cast<int32_t>(raised);
  }
  return percent;
}

// The order is a chain of dependencies: version before the steps that compare it, changer before
// macros, 4th axis before the combined changer flag, options before rehoming. ClampMachineSpeeds
// comes last so that it sees the final speeds.
void EvaluateConnectReplies() {
  TakeAxisValues();
  TakeWaitInputsAndControllerNumber();
  TakeFourthAxisValues();
  TakeVersion();
  const bool changerUsesFourthAxis = TakeToolChanger();
  TakeMacrosAndKeypad();
  TakeColletSignals();
  TakeColletState();
  TakeProbeAndLengthSensor();
  TakeFourthAxis();
  TakeOptions();
  TakeDigitizing();
  // The changer may use the 4th axis only if nothing else claims it, so rotary engraving,
  // tangential knife or double head each rule it out.
  gChangerUsesFourthAxis = gHas4thAxis && !gRotaryEngraving && !gTangentialKnife && !gDoubleHead &&
                                   changerUsesFourthAxis && gToolChangerPresent
                               ? 1
                               : 0;
  if (gChangerUsesFourthAxis) SetDialogVisible("GroupBox36", true);
  TakeHood();
  TakeAxisSpeeds();
  TakeRehoming();
  TakeExternalMessages();
  TakeClockAndOutput218();
  TakePositionWindow();
  ClampMachineSpeeds();
}

void FillSignalQueries() {
  ClearCommandLines();
  // This line takes reply slot 0, which shifts the signal replies by one.
  AppendCommandLine("@M0\r");
  gInputQueriesSent = 0;
  gOutputQueriesSent = 0;
  for (int32_t i = 0; i < kSignalTableSize && gInputSignals[i].number != 0; ++i) {
    // A full list ends the filling with the counts of what did fit. If that happens among the
    // inputs, no output is queried and its count stays 0.
    if (!AppendCommandLine(CommandLine("&I%d\r", gInputSignals[i].number).c_str())) return;
    ++gInputQueriesSent;
  }
  for (int32_t i = 0; i < kSignalTableSize && gOutputSignals[i].number != 0; ++i) {
    if (!AppendCommandLine(CommandLine("&Q%d\r", gOutputSignals[i].number).c_str())) return;
    ++gOutputQueriesSent;
  }
}

namespace {

// "&I221,378h,3,1": port (hexadecimal, without its "h"), bit, inverted flag. A
// missing field leaves the rest at 0.
void TakeSignalReply(TSignalAssignment& record, const char* reply) {
  // Cleared first, so a short or empty reply leaves no part of an earlier assignment. The signal
  // number itself is kept.
  record.port = record.bit = record.inverted = record.choice = 0;
  std::string fields[4];
  int32_t field = 0;
  for (const char* c = reply; *c != '\0' && *c != '\r' && field < 4; ++c) {
    if (*c == ',') {
      ++field;
    } else {
      fields[field] += *c;
    }
  }
  if (field < 1) return;
  std::string port = fields[1];
  // Drops the last character, the "h": "378h" becomes "378", which is 888 in decimal.
  if (!port.empty()) port.pop_back();
  record.port = HexToInt(port.c_str());
  if (field < 2) return;
  // Only a bit of a byte; anything else is read as no bit rather than sent back.
  const char bit = fields[2].empty() ? '0' : fields[2][0];
  // Only the first character counts, so "3" gives 3 while "9" gives 0.
  record.bit = bit >= '0' && bit <= '7' ? bit - '0' : 0;
  if (field < 3) return;
  record.inverted = !fields[3].empty() && fields[3][0] != '0' ? 1 : 0;
}

}  // namespace

// Replies are matched by position alone: with 40 input queries sent, the inputs use slots 1 to 40
// and the first output slot 41. Signals that were not queried keep their records.
void ReadBackSignalAssignments() {
  for (int32_t i = 0; i < gInputQueriesSent; ++i) TakeSignalReply(gInputSignals[i], gCommandReplies[1 + i]);
  for (int32_t i = 0; i < gOutputQueriesSent; ++i) {
    TakeSignalReply(gOutputSignals[i], gCommandReplies[1 + gInputQueriesSent + i]);
  }
}
