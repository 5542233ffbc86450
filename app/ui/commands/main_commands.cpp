// The main window's commands.
#include "ui/commands/main_commands.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "core/base/controller_status.h"
#include "core/base/file_name_utils.h"
#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/link_loss.h"
#include "core/params/macro_file.h"
#include "core/params/param_change_log.h"
#include "core/params/param_files.h"
#include "core/params/registry_settings.h"
#include "core/program/dispatcher.h"
#include "core/program/hood_interlock.h"
#include "core/program/job_file_load.h"
#include "core/program/program_flags.h"
#include "core/seams/main_view.h"
#include "core/seams/mode_control.h"
#include "core/seams/ui_texts.h"
#include "core/seams/windows.h"
#include "job/load/job_host.h"
#include "job/load/job_loader.h"
#include "job/runner/job_limits.h"
#include "job/runner/job_runner.h"
#include "job/runner/macros/macro_executor.h"
#include "platform/shell_open.h"
#include "ui/dialogs/about_box.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/dialogs/question_window.h"
#include "ui/qt_text.h"

namespace {

constexpr int32_t kStatusTexts = 6;
constexpr int32_t kCaptionTexts = 5;
constexpr int32_t kHomingFirstText = 20;
constexpr int32_t kSaveQuestionText = 46;
constexpr int32_t kColletQuestionText = 61;
constexpr int32_t kStartAnywayText = 72;
constexpr int32_t kJobFileTitle = 15;
constexpr int32_t kParamFileTitle = 16;
// The parameter save dialog's title has no text-table entry.
constexpr const char* kSaveParamsTitle = "Parameter sichern";

// Commands of psCommand that the main window requests.
constexpr int32_t kStartWithoutHoming = 1;
constexpr int32_t kSendZeroPoint = 25;
constexpr int32_t kFactorySettings = 26;
constexpr int32_t kColletOutput = 30;

constexpr const char* kJobFilter =
    "Alle NC-Dateien|*.PLT;*.DIN;*.NC;*.SMM;*.EXC;*.DRL;*.CNC;*.GC;*.OPT;*.AI;*.EPS;*.NCP|"
    "HPGL-Dateien (*.PLT,*.OPT)|*.PLT;*.OPT|Bohr-Dateien (*.SMM *.EXC *.DRL)|*.SMM;*.EXC;*.DRL|"
    "Alle Dateien (*.*)|*.*";
constexpr const char* kParamFilter = "Parameterdateien (*.TPI,*.TPW)|*.TPI;*.TPW";

// The preview fitting's undo store: SX, SY, UX, UY and the view mode.
struct TFitUndo {
  bool holds = false;
  int32_t sx = 0, sy = 0, ux = 0, uy = 0, viewMode = 0;
};
TFitUndo gFitUndo;

// A command's pushes: each may be refused (PushState: something started
// under a question the command asked), and then the command stops there
// and leaves its requests as they were; a request is set once its state is
// on the stack.
bool Push(int32_t state) { return PushState(state); }

bool PushCommand(int32_t command) {
  if (!Push(psCommand)) return false;
  gCommandNumber = command;
  return true;
}

void SetParam(int32_t number, int32_t value) {
  TParamEntry& entry = gParamTable[number];
  LogParamChange(number, entry.value, value);
  entry.value = value;
  entry.changed = 1;
}

// The activity, with homing asked for first when the machine is not
// referenced yet; only OK starts it then. The request is set once the
// activity is pushed.
void PushAfterHomingQuestion(int32_t state, const std::function<void()>& request = {}) {
  const bool homing = !gMachineReferenced && gHasReferenceSwitches;
  if (homing && AskHomingQuestion() != kAnswerOk) return;
  if (!Push(state)) return;
  if (request) request();
  if (homing) Push(psHoming);
}

// Jogging, homed first when asked for: without reference switches, or when
// the operator declines, the start-without-homing command runs first (and the
// manual mode jogs without soft limits then). With the hood open the homing
// is refused at its start, and the jogging it was pushed for with it.
void StartJogging(int32_t state, bool clearsSoftLimits) {
  if (gMachineReferenced || gOffline) {
    Push(state);
    return;
  }
  if (!gHasReferenceSwitches) {
    ProtocolNote("No reference switches");
    if (!Push(state)) return;
    if (clearsSoftLimits) gSoftLimitsActive = 0;
    PushCommand(kStartWithoutHoming);
    return;
  }
  switch (AskHomingQuestion()) {
    case kAnswerOk:
      if (Push(state)) Push(psHoming);
      return;
    case kAnswerNo:
      ProtocolNote("Reject reference move");
      if (!Push(state)) return;
      if (clearsSoftLimits) gSoftLimitsActive = 0;
      PushCommand(kStartWithoutHoming);
      return;
    default:
      return;
  }
}

// The pushes of a job start: psJob (then its start values are set), with
// homing or the start without homing on top when the machine is not
// referenced (or a tangential knife's fourth axis is not). A start that
// goes on without homing counts the fourth axis as referenced unless it is
// the start from a later point.
void PushJobStart(bool referencesFourthAxis, const std::function<void()>& startValues) {
  const auto pushJob = [&startValues] {
    if (!Push(psJob)) return false;
    startValues();
    return true;
  };
  const bool knifeUnreferenced = gTangentialKnife && Param(param::SCHNENA) == 1 && !g4thAxisReferenced;
  if ((gMachineReferenced || gOffline || Param(param::REFJOB) != 0) && !knifeUnreferenced) {
    pushJob();
    return;
  }
  if (!gHasReferenceSwitches) {
    ProtocolNote("No reference switches");
    if (!pushJob()) return;
    if (referencesFourthAxis) g4thAxisReferenced = 1;
    PushCommand(kStartWithoutHoming);
    return;
  }
  switch (AskHomingQuestion()) {
    case kAnswerOk:
      if (pushJob()) Push(psHoming);
      return;
    case kAnswerNo:
      ProtocolNote("Reject reference move");
      if (!pushJob()) return;
      if (referencesFourthAxis) g4thAxisReferenced = 1;
      PushCommand(kStartWithoutHoming);
      return;
    default:
      return;
  }
}

QString DirectoryOf(const std::string& path) {
  return path.empty() ? QString() : QFileInfo(QFile::decodeName(path.c_str())).absolutePath();
}

bool OpensForReading(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

void OpenJob(bool withParameters) {
  if (!AskSaveChangedParameters()) return;
  char lastFile[kSettingTextSize] = "";
  int32_t filterIndex = 1;
  ReadSetting(setting::LastDir, nullptr, nullptr, lastFile);
  ReadSetting(setting::FileExt, &filterIndex, nullptr, nullptr);
  TFileDialogRequest request;
  request.title = UiQText(kCaptionTexts, kJobFileTitle);
  request.directory = DirectoryOf(lastFile);
  request.filter = kJobFilter;
  request.filterIndex = filterIndex;
  const std::optional<TFileChoice> choice = Dialogs().OpenFile(request);
  if (!choice) return;
  if (!OpensForReading(choice->path)) {
    gJobFile.clear();
    return;
  }
  if (withParameters) GetParameters(choice->path);
  LoadJobFile(choice->path, choice->path.c_str());
  WriteSetting(setting::LastDir, 0, 0, choice->path.c_str());
  WriteSetting(setting::FileExt, choice->filterIndex, 0, nullptr);
}

void OpenParamDialog(const char* page) {
  if (!Windows().CheckPassword()) return;
  Windows().ShowParamDialog(page);
}

const char* MachinePage() { return Windows().LastParamPage() == 12 ? "TSMaschinenmasse" : "TSMaschine"; }

const char* ToolPage() {
  switch (Windows().LastParamPage()) {
    case 5: return "TSWerk2";
    case 11: return "TSWerk3";
    case 13: return "TSWerk4";
    default: return "TSWerk";
  }
}

// A fit of the job to the table: 1 centre, 2 90 %, 3 100 %.
void FitJob(int32_t command) {
  gFitUndo = {true, Param(param::SX), Param(param::SY), Param(param::UX), Param(param::UY), gViewMode};
  SetMainEnabled("aundobtn", true);
  if (FitJobToTable(command) != 0) {
    gFitUndo = {};
    SetMainEnabled("aundobtn", false);
    return;
  }
  if (command != 1) FitJobToTable(1);
  gViewMode = 0;
  JobHost().ChangePreviewView(7);
  gParamsChanged = 1;
}

void UndoFit() {
  if (gFitUndo.holds) {
    gParamTable[param::SX].value = gFitUndo.sx;
    gParamTable[param::SY].value = gFitUndo.sy;
    gParamTable[param::UX].value = gFitUndo.ux;
    gParamTable[param::UY].value = gFitUndo.uy;
    gViewMode = gFitUndo.viewMode;
    gFitUndo = {};
    SetMainEnabled("aundobtn", false);
    gPositionChanged = 1;
  }
  JobHost().ChangePreviewView(7);
}

}  // namespace

bool AskSaveChangedParameters() {
  if (!gParamsChanged || Param(param::PCC) != 0) return true;
  TQuestion question;
  question.label1 = UiText(kStatusTexts, kSaveQuestionText);
  const int32_t answer = AskFrage(question);
  if (answer == kAnswerCancel) return false;
  // A save that failed ends the command like Cancel: the changes stay, and
  // the error box has said why.
  if (answer == kAnswerOk) return ParamSichernClick();
  gParamsChanged = 0;
  return true;
}

bool AskJobLimits(bool startFrom) {
  struct TLimit {
    int32_t text;
    const char* note;
    int32_t switchParam;
  };
  static constexpr TLimit kLimits[] = {
      {71, "Exceed workpiece area", param::AC},      {87, "Exceed machine dimension", param::MBC},
      {88, "Exceed Z to negative", param::MBC},       {89, "Exceed workpiece area Z", param::AC},
      {90, "Exceed machine dimension Z", param::MBC}, {90, "Exceed machine dimension Z-", param::MBC},
  };
  const int32_t code = CheckJobLimits();
  if (code < 1 || code > 6 || (startFrom && code == 6)) return true;
  const TLimit& limit = kLimits[code - 1];
  if (Param(limit.switchParam) == 0) return true;
  ProtocolNote(limit.note);
  TQuestion question;
  question.label1 = UiText(kStatusTexts, limit.text);
  question.label2 = UiText(kStatusTexts, kStartAnywayText);
  if (AskFrage(question) != kAnswerOk) return false;
  if (code == 3) {
    // The lift reaches the working area's top; without one (its limit at
    // -19999999) that would be a lift of 20 m, outside the safety distance's
    // own range: the distance stays within it, and the check asks again.
    const TParamEntry& lift = gParamTable[param::TLIFT];
    const int64_t wanted = int64_t{Param(param::UZ)} - Param(param::ABNZ);
    SetParam(param::TLIFT, static_cast<int32_t>(std::clamp<int64_t>(wanted, lift.minimum, lift.maximum)));
  }
  return true;
}

int32_t AskHomingQuestion() {
  TQuestion question;
  question.label1 = UiText(kStatusTexts, kHomingFirstText);
  question.noEnabled = Param(param::FORCEHOM) == 0;
  question.pushQuestionState = true;
  return AskFrage(question);
}

void Oeffnen1Click() { OpenJob(true); }
void Oeffnen2Click() { OpenJob(false); }
void DateiInfoClick() {}

void Editor1Click() {
  if (!Windows().CheckPassword()) return;
  if (gExternalEditor[0] != '\0') {
    std::vector<std::string> args;
    if (!gJobFile.empty()) args.push_back(gJobFile);
    platform::Shell().StartProgram(gExternalEditor, args);
    return;
  }
  Windows().ShowEditor(gJobFile.c_str());
}

void StopBeforeLeaving() {
  StopOnLeaving();
  // What the states left is stopped: none of them runs on, none is left
  // below to come back.
  while (gStateDepth > 0) StateStackOp(soPop);
  StateStackOp(soSet, psIdle);
}

void Beenden1Click() {
  // Leaving already: the session-end macro started by the first exit is
  // stopped, and the program is left without starting it again.
  if (gExitPending) {
    StopBeforeLeaving();
    MainView().CloseMainWindow();
    return;
  }
  if (!AskSaveChangedParameters()) return;
  StopBeforeLeaving();
  if (gMacroLists[kSessionEndMacro] != nullptr && Push(psMacro)) {
    gMacroNumber = kSessionEndMacro;
    gExitPending = 1;
    return;
  }
  MainView().CloseMainWindow();
}

bool ParamSichernClick() {
  ProtocolNote("Save parameters");
  const bool saved = gJobFile.empty() ? WriteParamFiles() : WriteParamFiles(ChangeExt(gJobFile, "TPI"));
  if (saved) gParamsChanged = 0;
  return saved;
}

void ParamSichernalsClick() {
  TFileDialogRequest request;
  request.title = kSaveParamsTitle;
  const std::string proposed = ChangeExt(gJobFile.empty() ? gProgramPath : gJobFile, "TPI");
  request.directory = DirectoryOf(proposed);
  request.proposedName = QFile::decodeName(proposed.c_str());
  request.filter = kParamFilter;
  request.defaultExtension = "TPI";
  const std::optional<TFileChoice> choice = Dialogs().SaveFile(request);
  if (!choice) return;
  ProtocolNote("Save parameters as");
  ProtocolNote(choice->path.c_str());
  if (WriteParamFiles(choice->path)) gParamsChanged = 0;
}

void Laden1Click() {
  TFileDialogRequest request;
  request.title = UiQText(kCaptionTexts, kParamFileTitle);
  request.directory = DirectoryOf(gJobFile.empty() ? gProgramPath : gJobFile);
  request.filter = kParamFilter;
  if (const std::optional<TFileChoice> choice = Dialogs().OpenFile(request)) GetParameters(choice->path);
}

void ParameterBtnClick() { OpenParamDialog(nullptr); }

void ParamPageClick(const char* item) {
  struct TPage {
    const char* item;
    const char* page;
  };
  static constexpr TPage kPages[] = {
      {"Koordinaten1", "TSKoord"},          {"Sonstige1", "TSSonst"},
      {"Datenformat1", "TSFormat"},         {"Schnittstelle1", "TSSchnittstelle"},
      {"Geschwindigkeiten1", "TSGeschw"},   {"Makro1", "TSMakro"},
      {"Signale1", "TSSignale"},
  };
  // Every page, the signals page too: its assignments are machine set-up.
  if (!Windows().CheckPassword()) return;
  if (std::strcmp(item, "Maschine1") == 0) {
    Windows().ShowParamDialog(MachinePage());
    return;
  }
  if (std::strcmp(item, "Werkzeuge1") == 0) {
    Windows().ShowParamDialog(ToolPage());
    return;
  }
  for (const TPage& entry : kPages) {
    if (std::strcmp(item, entry.item) == 0) Windows().ShowParamDialog(entry.page);
  }
}

void werk1Click(int32_t tool) {
  if (!Windows().CheckPassword()) return;
  JobHost().ToggleToolEnabled(tool);
  for (int32_t group = 0; group < 3; ++group) gResendToolSpeeds[group] = 1;
  if (gParamsOnController) PushCommand(kSendZeroPoint);
  ClearJobResumePoint();
}

// With the hood open the homing is refused at its start (error 12).
void Referenz1Click() { Push(psHoming); }

void rehomingClick() {
  if (Push(psHoming)) gPositionCheckMode = 1;
}

void Manuell1Click() { StartJogging(psManual, true); }
void joystickbtnClick() { StartJogging(psJoystickMove, false); }

// The starts refuse the open hood themselves before they ask the homing
// question or open the start dialog, so that the operator is not asked for
// a start that cannot begin.
void Start1Click() {
  if (!AskJobLimits(false) || HoodRefuses()) return;
  PushJobStart(true, [] { gJobCopies = Param(param::PRGW); });
}

void Startab1Click() {
  if (!AskJobLimits(true) || HoodRefuses()) return;
  int32_t mode = 0;
  int32_t value = 0;
  Push(psQuestion);
  const bool chosen = Windows().ShowStartFromDialog(gFileListShown != 0, GetJobResumePoint() != 0, mode, value);
  StateStackOp(soPop);
  if (!chosen) return;
  PushJobStart(false, [mode, value] {
    gJobStartMode = mode;
    gJobStartValue = value;
    gJobCopies = Param(param::PRGW);
  });
}

// The moves to the zero point and the park position start at once: with the
// hood open they are refused before the homing question.
void NullpunktXY1Click() {
  if (HoodRefuses()) return;
  PushAfterHomingQuestion(psPositionMove, [] { gPositionMoveRequest = 1; });
}

void Parken1Click() {
  if (HoodRefuses()) return;
  PushAfterHomingQuestion(psPositionMove, [] { gPositionMoveRequest = 5; });
}

void flaecheClick() { PushAfterHomingQuestion(psDigitize); }
void teachinClick() { PushAfterHomingQuestion(psTeachIn); }

void SpannzangebtnClick() {
  if (gOffline || !ProgramAtRest()) return;
  // With the hood open the collet neither opens nor closes (error 12), as
  // at the tool window and in the signal test: the tool may drop.
  if (HoodRefuses(TMotion::OutputOn)) return;
  ProtocolNote("Set molette output");
  const bool closedAtStart = Param(param::SZDZ) != 0;
  if ((gToolClamped == 1 && closedAtStart) || (gToolClamped == 0 && !closedAtStart)) {
    TQuestion question;
    question.label1 = UiText(kStatusTexts, kColletQuestionText);
    if (AskFrage(question) != kAnswerOk) return;
  }
  PushCommand(kColletOutput);
}

void SIGNALTEST1Click() {
  if (Push(psSpecial)) gSpecialRequest = 2;
}

// With the hood open the motor test is refused at its start (error 12).
void Motortest1Click() {
  if (Push(psSpecial)) gSpecialRequest = 3;
}

void Steuerung1Click() {
  if (Push(psSpecial)) gSpecialRequest = 1;
}

void joycal1Click() { Push(psJoystickCalibrate); }
void paramresetClick() { PushCommand(kFactorySettings); }

void HelpClick(const char* /*topic*/) {
  // A help file of the old help format has no viewer on this system: the
  // manual is the PDF.
  if (!gPdfFile.empty()) platform::Shell().OpenDocument(gPdfFile);
}

void zoombtnClick(const char* button) {
  struct TMode {
    const char* button;
    int32_t mode;
  };
  static constexpr TMode kModes[] = {{"zoombtn", 1}, {"vollbtn", 3}, {"hochbtn", 2},
                                     {"abortbtn", 0}, {"posbtn", 4},  {"movebtn", 5}};
  for (const TMode& entry : kModes) {
    if (std::strcmp(button, entry.button) == 0) {
      JobHost().SetPreviewMouseMode(entry.mode);
      return;
    }
  }
  JobHost().ChangePreviewView(6);
}

void drehbtnClick() {
  SetParam(param::NCDREHEN, (Param(param::NCDREHEN) + 90) % 360);
  gRedrawPreview = 1;
  gParamsChanged = 1;
  gReconvertJob = 1;
  ClearJobResumePoint();
}

void ansichtbtnClick(const char* button) {
  if (std::strcmp(button, "ansichtbtn") == 0) {
    gViewMode = (gViewMode + 2) % 3;
    JobHost().ChangePreviewView(7);
  } else if (std::strcmp(button, "acenterbtn") == 0) {
    FitJob(1);
  } else if (std::strcmp(button, "a90btn") == 0) {
    FitJob(2);
  } else if (std::strcmp(button, "a100btn") == 0) {
    FitJob(3);
  } else if (std::strcmp(button, "aundobtn") == 0) {
    UndoFit();
  }
}

void FormKeyPress(char key) {
  if (!ProgramAtRest()) return;
  if (key == 14) {  // Ctrl+N: the zero point where the machine stands
    SetParam(param::UX, gMachinePos[0]);
    SetParam(param::UY, gMachinePos[1]);
    SetParam(param::UZ, gMachinePos[2]);
    gPositionChanged = 1;
    gParamsChanged = 1;
    gRedrawPreview = 1;
    if (gParamsOnController) PushCommand(kSendZeroPoint);
    return;
  }
  if (key != 's' && key != 'k') return;
  if (!Push(psManual)) return;
  // With the hood open the manual mode jogs unreferenced (slowly) rather than
  // have the homing refused.
  if (!gMachineReferenced && gHasReferenceSwitches && HoodAllows()) Push(psHoming);
  if (gHomingCompleted) gSoftLimitsActive = static_cast<uint8_t>(Param(param::MBC) != 0);
}

void ResetMainCommands() { gFitUndo = {}; }
