// The small windows of the main program.
#include "ui/dialogs/qt_windows.h"

#include <QFile>
#include <QLabel>
#include <QPixmap>

#include "core/base/ext_messages.h"
#include "core/base/file_name_utils.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/dialogs/ext_message_window.h"
#include "ui/dialogs/question_window.h"
#include "ui/qt_text.h"
#include "ui/widgets/password_panel.h"

namespace {

TParamDialogWindow* gParamDialog = nullptr;

}  // namespace

void SetParamDialogWindow(TParamDialogWindow* dialog) { gParamDialog = dialog; }

int32_t TQtWindows::AskQuestion(const char* text) {
  TQuestion question;
  question.label1 = text;
  return AskFrage(question);
}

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
  if (!messagesRequested_ || messageOpen_) return;
  messagesRequested_ = false;
  if (gProgramState != psFileLoaded) return;
  messageOpen_ = true;
  for (TExtMessage& message : gExtMessages) {
    // The controller may switch a message off while an earlier one is open.
    if (message.active == 0) continue;
    TEMeldForm window;
    window.Label1->setText(FromCp1252(message.text));
    if (message.picture[0] != '\0' && FileExists(message.picture)) {
      window.EMeldBild->setPixmap(QPixmap(QFile::decodeName(message.picture)));
    }
    Dialogs().Exec(window);
    if (message.acknowledge != 0) message.active = 0;
  }
  messageOpen_ = false;
}

bool TQtWindows::CheckPassword() { return ::CheckPassword() != 0; }

void TQtWindows::ShowParamDialog(const char* page) {
  if (gParamDialog != nullptr) gParamDialog->ShowParamDialog(page);
}

int32_t TQtWindows::LastParamPage() { return gParamDialog != nullptr ? gParamDialog->LastParamPage() : 0; }

void TQtWindows::DisableExtMessageControls(int32_t message) {
  if (gParamDialog != nullptr) gParamDialog->DisableExtMessageControls(message);
}
