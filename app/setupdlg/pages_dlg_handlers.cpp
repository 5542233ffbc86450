// The parameter dialog's handlers that open a dialog of their own: a tool's
// colour, a message's picture and the external editor.
#include <QColorDialog>
#include <QFile>

#include <string>

#include "core/base/ext_messages.h"
#include "core/base/file_names.h"
#include "core/base/param_table.h"
#include "core/seams/ui_texts.h"
#include "setupdlg/colour_box.h"
#include "setupdlg/logic/shown_values.h"
#include "setupdlg/pages_dlg.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/qt_text.h"

namespace {

constexpr int32_t kCaptionTexts = 5;
constexpr int32_t kPictureTitle = 21;
constexpr int32_t kEditorTitle = 25;
constexpr const char* kPictureFilter =
    "(*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf";
// Programs of the host have no ending: the second filter shows them.
constexpr const char* kEditorFilter = "(*.exe)|*.exe|(*)|*";

QString Directory(const std::string& path) {
  const std::string::size_type slash = path.find_last_of("/\\");
  return slash == std::string::npos ? QString() : QFile::decodeName(path.substr(0, slash).c_str());
}

}  // namespace

// Whatever the colour dialog returns becomes the tool's colour: the colour
// it started with when it was cancelled.
void TPagesDlg::ChooseToolColour(const TParamControl& box) {
  const QColor start = QColorOfWindowsColour(gParamTable[box.param].value);
  ColorDialog->setCurrentColor(start);
  const bool chosen = Dialogs().Exec(*ColorDialog) == QDialog::Accepted;
  const int32_t colour = WindowsColourOf(chosen ? ColorDialog->currentColor() : start);
  gParamTable[box.param].dialogValue = colour;
  SetColour(box.name, colour);
}

void TPagesDlg::ChooseMessagePicture(int32_t message) {
  TFileDialogRequest request;
  request.title = UiQText(kCaptionTexts, kPictureTitle);
  request.directory = Directory(gProgramPath);
  request.filter = kPictureFilter;
  const std::optional<TFileChoice> choice = Dialogs().OpenFile(request);
  if (!choice) return;
  TExtMessage& record = ExtMessage(message);
  const std::string path = choice->path.substr(0, kExtMessagePictureSize - 1);
  path.copy(record.picture, path.size());
  record.picture[path.size()] = '\0';
  LoadPicture("Image" + std::to_string(message), path);
}

void TPagesDlg::ChooseExternalEditor() {
  TFileDialogRequest request;
  request.title = UiQText(kCaptionTexts, kEditorTitle);
  request.directory = Directory(gExternalEditor);
  request.filter = kEditorFilter;
  request.defaultExtension = "exe";
  const std::optional<TFileChoice> choice = Dialogs().OpenFile(request);
  logic_.TakeExternalEditor(choice ? choice->path : std::string());
}
