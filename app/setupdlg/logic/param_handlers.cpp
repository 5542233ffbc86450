// The parameter dialog's handlers that act at once: the unit system and the
// 4th axis's letter, storing parameters at the controller, the tangential
// tool choice, the machine-function boxes, the log file and the external
// editor.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/session_log.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/base/texts/language_files.h"
#include "core/commands/command_sequencer.h"
#include "core/commands/param_sync.h"
#include "core/params/editor_program.h"
#include "core/seams/windows.h"
#include "platform/program_files.h"
#include "setupdlg/logic/change_flags.h"
#include "setupdlg/logic/param_dialog_logic.h"

namespace {

void PushCommand(int32_t command) {
  if (PushState(psCommand)) gCommandNumber = command;
}

// The combo box's choice committed at once, with what its row sets off.
void CommitChoice(TParamForm& form, const char* combo) {
  const TParamControl* control = FindControl(combo);
  const int32_t index = form.ItemIndex(combo);
  if (control == nullptr || index < 0) return;
  gParamTable[control->param].dialogValue = index;
  CommitParamValue(control->param, control->onChange);
}

}  // namespace

int32_t OfferedLanguageCount() {
  return std::clamp(gLanguageCount, 0, gParamTable[param::TX].maximum + 1);
}

// The unit system and the letter take effect while the dialog is open and
// stay when it is cancelled; committing them at once also marks them for
// saving and lets the job be redrawn or converted again with them.
void TParamDialogLogic::EinheitChange() { CommitChoice(form_, "einheit"); }

void TParamDialogLogic::X4ProgChange() {
  CommitChoice(form_, "x4prog");
  if (gPositionWindowOpen) Windows().UpdatePositionWindow(4, FourthAxisLetter(gParamTable[param::X4PROG].value));
}

void TParamDialogLogic::ParamCcClick() { gParamTable[param::PCC].value = form_.Checked("paramcc") ? 1 : 0; }

void TParamDialogLogic::StoreNowClick() {
  ProtocolNote("Store parameters at controller");
  for (TParamEntry* entry = gParamTable; entry->name != nullptr; ++entry) entry->changed = 1;
  PushCommand(cmdStoreParams);
}

void TParamDialogLogic::LoadNowClick() {
  ProtocolNote("Load parameters from controller");
  PushCommand(cmdReadParams);
}

void TParamDialogLogic::CBTangensClick() {
  if (form_.Checked("CBTangens")) return;
  for (const char* choice : {"CBT2alle", "CBT2ungerade", "CBT2gerade"}) form_.SetEnabled(choice, false);
}

void TParamDialogLogic::MachineFunctionReleased(std::string_view box) {
  const auto set = [this](std::initializer_list<const char*> names, bool checked) {
    for (const char* name : names) form_.SetChecked(name, checked);
  };
  const bool checked = form_.Checked(box);
  if (box == "CBMATC") {
    if (checked) {
      set({"CBMMakro"}, true);
    } else {
      set({"CBMATCX4"}, false);
    }
  } else if (box == "CBMTangential" && checked) {
    set({"CBM4Achse"}, true);
    set({"CBMRundgravur", "CBMATCX4"}, false);
  } else if (box == "CBMRundgravur" && checked) {
    set({"CBM4Achse"}, true);
    set({"CBMTangential", "CBMATCX4"}, false);
  } else if (box == "CBM4Achse" && !checked) {
    set({"CBMTangential", "CBMRundgravur"}, false);
  } else if (box == "CBMATCX4" && checked) {
    set({"CBMMakro", "CBM4Achse", "CBMATC"}, true);
    set({"CBMTangential", "CBMRundgravur"}, false);
  } else if (box == "CBMDoppelkopf" && checked) {
    set({"CBMMakro"}, true);
  }
  gOptionsToSync = 1;
}

void TParamDialogLogic::DeleteLogFile() {
  // Only a log that is a file: a FIFO there is never opened, a link never followed.
  if (!platform::LogFileSize(gSessionLogFile)) return;
  ProtocolNote("Delete log file");
  platform::DeleteFileEntry(platform::ResolveFileName(gSessionLogFile));
}

// A program of the host keeps its path as it is: its case is part of the
// name. Any other path is taken as a Windows-style name, kept in lower case
// as the parameter file's reader expects the ending "exe"; without that
// ending (and on a cancelled choice) there is no external editor.
void TParamDialogLogic::TakeExternalEditor(const std::string& chosenPath) {
  std::string path = chosenPath.substr(0, kExternalEditorSize - 1);
  if (!IsExecutableFile(path)) {
    for (char& c : path) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (!path.ends_with("exe")) path.clear();
  }
  std::copy(path.begin(), path.end(), gExternalEditor);
  gExternalEditor[path.size()] = '\0';
  form_.SetText("ExtEdit", path);
}
