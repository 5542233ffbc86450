// Saving teach-in's list: the save dialog in the last measurement folder, the
// overwrite question, error 41 when the file cannot be made, and every line
// written with CR LF, the marker line last.
#include "core/base/error_messages.h"
#include "core/base/file_name_utils.h"
#include "core/base/text_file_io.h"
#include "core/params/registry_settings.h"
#include "core/seams/ui_texts.h"
#include "core/seams/windows.h"
#include "modes/shared/measurement_folder.h"
#include "modes/teach_in/teach_in.h"
#include "modes/teach_in/teach_in_state.h"
#include "modes/teach_in/teach_in_window.h"

namespace {

// Asks for a path and writes the recorded lines until the list counts as saved, so the shared
// saved flag is both the loop's condition and its result. Cancelling the dialog or the overwrite
// question sets it too, which lets teach-in close without a file. The window's format supplies the
// default name and extension.
constexpr int32_t kAnswerYes = 1;
constexpr int32_t kAnswerNo = 7;

struct TFileKind {
  const char* name;
  const char* ext;
};

TFileKind FileKind(TTeachInFormat format) {
  switch (format) {
    case TTeachInFormat::Hpgl: return {"TEACHIN.PLT", "PLT"};
    case TTeachInFormat::Drill: return {"TEACHIN.DRL", "DRL"};
    default: return {"TEACHIN.CNC", "CNC"};
  }
}

std::string ListText() {
  std::string text;
  for (const std::string& line : TeachInLines()) text += line + "\n";
  return text;
}

}  // namespace

void SaveTeachIn() {
  TTeachInState& state = TeachIn();
  TTeachInWindow& window = TeachInWindow();
  const TFileKind kind = FileKind(window.Format());
  const std::string title = std::string(UiText(5, 22)) + " " + UiText(3, 38);
  // Read once before the loop, so a repeated dialog starts in the same folder although each chosen
  // path is written to the setting below.
  const std::string folder = LastMeasurementFolder();
  while (!state.saved) {
    std::string path;
    if (!window.AskSavePath(title, folder, kind.name, kind.ext, path)) {
      state.saved = true;
      return;
    }
    WriteSetting(setting::LastMessDir, 0, 0, path.c_str());
    if (FileExists(path)) {
      const int32_t answer = Windows().AskQuestion(UiText(6, 101));
      // No asks for another path; an answer other than yes or no gives up the save.
      if (answer == kAnswerNo) continue;
      if (answer != kAnswerYes) {
        state.saved = true;
        return;
      }
    }
    if (!SaveTextFile(path, ChangeExt(path, "$$$"), ListText())) {
      ShowError(kCannotCreateFile, 0, nullptr);
      continue;
    }
    state.saved = true;
  }
}
