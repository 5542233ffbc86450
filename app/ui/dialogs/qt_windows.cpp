// The small windows of the main program.
#include "ui/dialogs/qt_windows.h"

#include <QLabel>

#include "core/base/controller_status.h"
#include "core/base/ext_messages.h"
#include "core/base/file_name_utils.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/params/param_files.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/dialogs/ext_message_window.h"
#include "ui/dialogs/question_window.h"
#include "ui/dialogs/start_from_dialog.h"
#include "ui/editor/edit_form.h"
#include "ui/qt_text.h"
#include "ui/texts/language_texts.h"
#include "ui/widgets/password_panel.h"
#include "ui/windows/file_list.h"
#include "ui/windows/picture_file.h"
#include "ui/windows/position_window.h"
#include "ui/windows/stopwatch_window.h"

// Carries the core's window calls to the Qt windows. Many methods forward to a free function of
// the same name, where the leading :: keeps the method from calling itself. Calls for the
// parameter dialog go through gParamDialog and do nothing, or give 0, while none is installed.
// External messages take two steps: ShowExtMessages only notes the request, and
// ShowPendingExtMessages later opens the windows.
void TQtWindows::HighlightFileListLine(int32_t element) { ::HighlightFileListLine(element); }
void TQtWindows::CloseFileList() { ::CloseFileList(); }

void TQtWindows::ShowPositionWindow() { ::ShowPositionWindow(); }
void TQtWindows::ClosePositionWindow() { ::ClosePositionWindow(); }

void TQtWindows::RefreshPositionWindow() {
  if (gPositionChanged == 0) return;
  // Cleared before the window is checked, so a change made while it is closed is used up as well.
  gPositionChanged = 0;
  if (gPositionWindowOpen == 0) return;
  // The flag does not say which axis changed, so all four are written.
  for (int32_t axis = 0; axis < 4; ++axis) ::UpdatePositionWindow(axis, gMachinePos[axis]);
}

void TQtWindows::UpdatePositionWindow(int32_t axis, int32_t value) { ::UpdatePositionWindow(axis, value); }

namespace {

TParamDialogWindow* gParamDialog = nullptr;

}  // namespace

void SetParamDialogWindow(TParamDialogWindow* dialog) { gParamDialog = dialog; }

int32_t TQtWindows::AskQuestion(const char* text) {
  // The other fields keep their defaults: No is offered, and psQuestion is not pushed.
  TQuestion question;
  question.label1 = text;
  return AskFrage(question);
}

// Mode 0 returns 1 at the first active message with its stop flag. Mode 1 returns 0 and leaves
// only messagesRequested_ behind. With messages disabled, both do nothing and return 0.
int32_t TQtWindows::ShowExtMessages(int32_t mode) {
  if (!gExtMessagesEnabled) return 0;
  for (const TExtMessage& message : gExtMessages) {
    if (message.active == 0) continue;
    if (mode == 0 && message.stop != 0) return 1;
    if (mode == 1) messagesRequested_ = true;
  }
  return 0;
}

void TQtWindows::ShowPendingExtMessages() {
  // Exec runs a nested event loop in which this can be called again. A request that arrives while
  // a message is open stays set and is served by a later call.
  if (!messagesRequested_ || messageOpen_) return;
  messagesRequested_ = false;
  // The request is already cleared here, so in another state it is dropped, not postponed.
  if (gProgramState != psFileLoaded) return;
  messageOpen_ = true;
  for (TExtMessage& message : gExtMessages) {
    // The controller may switch a message off while an earlier one is open.
    if (message.active == 0) continue;
    // A new window for each message, so no picture carries over to one that has none.
    TEMeldForm window;
    ApplyLanguageTexts(TUiForm::PictureMessage, window);
    if (message.picture[0] != '\0' && FileExists(message.picture)) {
      window.EMeldBild->setPixmap(LoadPicture(message.picture));
    }
    // Set after the language texts, so that the message's own text is the one that stays.
    window.Label1->setText(FromCp1252(message.text));
    Dialogs().Exec(window);
    // A message without the flag stays active and is shown again at the next request.
    if (message.acknowledge != 0) message.active = 0;
  }
  messageOpen_ = false;
}

void TQtWindows::ShowStopwatch() { ::ShowStopwatch(); }
void TQtWindows::CloseStopwatch() { ::CloseStopwatch(); }
bool TQtWindows::StopwatchOpen() { return StopwatchWindow() != nullptr; }
void TQtWindows::ControlStopwatch(int32_t command) { ::ControlStopwatch(command); }

bool TQtWindows::CheckPassword() { return ::CheckPassword() != 0; }

void TQtWindows::ShowParamDialog(const char* page) {
  if (gParamDialog != nullptr) gParamDialog->ShowParamDialog(page);
}

int32_t TQtWindows::LastParamPage() { return gParamDialog != nullptr ? gParamDialog->LastParamPage() : 0; }

void TQtWindows::DisableExtMessageControls(int32_t message) {
  if (gParamDialog != nullptr) gParamDialog->DisableExtMessageControls(message);
}

bool TQtWindows::ShowStartFromDialog(bool markedLine, bool resumePoint, int32_t& mode, int32_t& value) {
  const std::optional<TStartFromChoice> choice = AskStartFrom(markedLine, resumePoint);
  // Both outputs are written on cancel too, as 0; the return value tells a cancel from a choice.
  mode = choice ? choice->mode : 0;
  value = choice ? choice->value : 0;
  return choice.has_value();
}

void TQtWindows::ShowEditor(const char* path) { ::ShowEditor(path != nullptr ? path : ""); }
