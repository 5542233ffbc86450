// The steps of the first start: the selection window, the set-up lines sent
// one per reply, the machine's parameter file, the language, and the end.
#include "setupdlg/machine_type_setup.h"

#include <cstdio>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/file_name_utils.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/base/step_watchdog.h"
#include "core/base/text_file_io.h"
#include "core/base/texts/language_files.h"
#include "core/link/link_loss.h"
#include "core/link/serial_link.h"
#include "core/params/param_files.h"
#include "core/seams/progress_window.h"
#include "core/seams/ui_texts.h"
#include "platform/program_files.h"
#include "setupdlg/logic/machine_list.h"
#include "ui/texts/language_texts.h"

// A state machine driven from outside: each call of SelectMachineTypeStep runs the one step that
// gMachineTypeStep names, and that step sets the next. Step 1 waits for MachineTypeChosen; 3 and 4
// alternate between sending a line and awaiting its reply; 5 and 6 load parameters and apply the
// language; 8 and 9 finish. Failures go to 10 instead. What the steps hand on to each other is
// kept in gSetup until End clears it.
int32_t gMachineTypeStep = 0;
bool gShowMachineTypeWindow = false;
bool gShowSetupProgress = false;

namespace {

constexpr int32_t kProgressTexts = 6;
constexpr int32_t kProgressEntry = 19;
constexpr const char* kStandardMachine = "Standard";

// Stands in while no window is set, so gWindow can be used without a null test.
TMachineTypeWindow gNoWindow;
TMachineTypeWindow* gWindow = &gNoWindow;

// The choice, the lines to send and what the set-up did.
struct TSetup {
  bool languageOffered = false;
  int32_t language = -1;
  // 0 is the standard machine; n means line n of the machine list.
  int32_t machine = 0;
  std::string machineText;
  std::string paramFile;
  std::vector<std::string> lines;
  std::size_t next = 0;
  int32_t languageBeforeLoad = 0;
  bool progressMade = false;
  TStepWatchdog watchdog;
};
TSetup gSetup;

std::string MachineListFile() { return ProgramFileName("MAT"); }
// Files named in the machine list are looked up in the directory of the list itself.
std::string BesideProgram(const std::string& name) { return SameDirFile(MachineListFile(), name); }

// The lines of a file of the program's own; nothing when it does not open.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::FILE* file = OpenOwnFile(path);
  if (file == nullptr) return lines;
  TTextLineReader reader(file);
  for (std::string line; reader.Next(line);) lines.push_back(line);
  std::fclose(file);
  return lines;
}

void BuildWindow() {
  std::vector<std::string> languages;
  // A single language leaves nothing to choose, so the window gets an empty list.
  gSetup.languageOffered = gLanguageCount >= 2;
  if (gSetup.languageOffered) languages.assign(gLanguageNames.begin(), gLanguageNames.begin() + gLanguageCount);
  std::vector<std::string> machines;
  if (OwnFileExists(MachineListFile())) {
    // Placed first so that an item's index equals its line number in the file, counted from 1.
    machines.push_back(kStandardMachine);
    for (const std::string& line : ReadLines(MachineListFile())) machines.push_back(ParseMachineLine(line).name);
  }
  gWindow->Create(languages, Param(param::TX), machines);
  gShowMachineTypeWindow = true;
  gMachineTypeStep = 1;
}

// Step B: the chosen machine's lines; sub-state 3 when there are some to send.
void TakeMachine() {
  // The step to take if nothing is to be sent; each early return below relies on it.
  gMachineTypeStep = 5;
  if (gSetup.machine <= 0) return;
  ProgressWindows().MakeMoveMessage(UiText(kProgressTexts, kProgressEntry));
  gSetup.progressMade = true;
  gShowSetupProgress = true;
  const std::vector<std::string> list = ReadLines(MachineListFile());
  if (static_cast<std::size_t>(gSetup.machine) > list.size()) return;
  const TMachineEntry entry = ParseMachineLine(list[static_cast<std::size_t>(gSetup.machine) - 1]);
  // The list was read anew, so the line must still carry the name that was chosen; otherwise
  // nothing of it is used.
  if (entry.name.empty() || entry.name != gSetup.machineText) return;
  ProtocolNote(entry.name.c_str());
  // Stored before the set-up file is checked: a machine without set-up lines still gets its
  // parameters loaded.
  gSetup.paramFile = entry.paramFile;
  if (entry.setupFile.empty() || !OwnFileExists(BesideProgram(entry.setupFile))) return;
  gSetup.lines = {"@M0\r"};
  for (const std::string& line : ReadLines(BesideProgram(entry.setupFile))) {
    // One line of the file may produce several lines to send.
    for (std::string& produced : SetupLinesOf(line)) gSetup.lines.push_back(std::move(produced));
  }
  gSetup.lines.push_back("#W\r");
  gSetup.next = 0;
  gMachineTypeStep = 3;
}

void SendLine() {
  // Reply and error marks are cleared before sending, so that AwaitReply cannot take an earlier
  // reply for the answer to this line.
  gReplyArrived = 0;
  gControllerError = 0;
  gSetup.watchdog.Reset();
  SendCommand(Link(), gSetup.lines[gSetup.next].c_str());
  gMachineTypeStep = 4;
}

void CloseProgress() {
  // May be called without an open progress window, as happens for the standard machine.
  if (!gSetup.progressMade) return;
  gSetup.progressMade = false;
  gShowSetupProgress = false;
  ProgressWindows().Close();
}

// A controller that refused a line or stayed silent: the set-up stops and
// the machine list stays, so that the next connect asks again.
void EndSetUp() {
  CloseProgress();
  gMachineTypeStep = 10;
}

void Fail(int32_t error) {
  ShowError(error, 0, nullptr);
  EndSetUp();
}

void AwaitReply() {
  if (!gReplyArrived) {
    // Until the time limit runs out the step stays at 4 and the next call looks again.
    if (!gSetup.watchdog.Expired(gMachineTypeStep, Param(param::TOP))) return;
    ReportLinkBroken();
    EndSetUp();
    return;
  }
  if (gControllerError != 0) return Fail(kControllerErrorBase + gControllerError);
  ++gSetup.next;
  // With three lines, the third reply raises next to 3 and leads on to step 5; before that it goes
  // back to sending.
  gMachineTypeStep = gSetup.next < gSetup.lines.size() ? 3 : 5;
}

void LoadMachineParameters() {
  // Recorded before GetParameters runs; ApplyLanguage compares the chosen language with this
  // value.
  gSetup.languageBeforeLoad = gLanguageIndex;
  if (!gSetup.paramFile.empty() && OwnFileExists(BesideProgram(gSetup.paramFile))) GetParameters(BesideProgram(gSetup.paramFile));
  gMachineTypeStep = 6;
}

void ApplyLanguage() {
  if (gSetup.languageOffered && gSetup.language >= 0 && gSetup.language != gSetup.languageBeforeLoad) {
    // Index and table are set first, so that the texts are loaded and the files written with the
    // new language.
    gLanguageIndex = gSetup.language;
    gParamTable[param::TX].value = gSetup.language;
    ApplyLanguageTexts(TUiForm::LoadLanguage);
    WriteParamFiles();
  }
  platform::DeleteFileEntry(MachineListFile());
  gMachineTypeStep = 8;
  CloseProgress();
}

// Step E; after a failure (sub-state 10) without running the connect sequence.
void End(bool connectAgain) {
  ProtocolNote("SelectMachineType End");
  gMachineTypeStep = 0;
  // The set-up's own state leaves the stack before the next command is pushed.
  StateStackOp(soPop);
  gWindow->Destroy();
  gSetup = {};
  if (!connectAgain) return;
  if (PushState(psCommand)) gCommandNumber = 2;
}

}  // namespace

void SetMachineTypeWindow(TMachineTypeWindow* window) { gWindow = window != nullptr ? window : &gNoWindow; }

void MachineTypeChosen(bool ok, int32_t language, int32_t machine, const std::string& machineText) {
  gSetup.language = language;
  gSetup.machine = machine;
  gSetup.machineText = machineText;
  // Cancelling skips sending and loading but still passes through step 8, which deletes the
  // machine list.
  gMachineTypeStep = ok ? 2 : 8;
}

void SelectMachineTypeStep() {
  switch (gMachineTypeStep) {
    case 0: return BuildWindow();
    case 2: return TakeMachine();
    case 3: return SendLine();
    case 4: return AwaitReply();
    case 5: return LoadMachineParameters();
    case 6: return ApplyLanguage();
    case 8:
      platform::DeleteFileEntry(MachineListFile());
      gMachineTypeStep = 9;
      return;
    case 9: return End(true);
    case 10: return End(false);
    // Step 1 ends up here: calls do nothing until the window reports the choice.
    default: return;
  }
}

// Drops the window pointer without calling Destroy and leaves the state stack untouched.
void ResetMachineTypeSetup() {
  gMachineTypeStep = 0;
  gShowMachineTypeWindow = gShowSetupProgress = false;
  gSetup = {};
  SetMachineTypeWindow(nullptr);
}
