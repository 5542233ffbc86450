// The job runner's windows.
#include "ui/job/qt_job_windows.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

#include "core/base/state_stack.h"
#include "core/seams/main_view.h"
#include "core/seams/windows.h"
#include "ui/dialogs/move_message.h"
#include "ui/dialogs/question_window.h"
#include "ui/job/job_progress_dialog.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"
#include "ui/texts/language_texts.h"

namespace {

// Looks the widget up by its Qt object name, at any depth below the dialog. Both a missing dialog
// and an unknown name give nullptr, so the setters below do nothing when the runner calls them
// without an open dialog.
QWidget* Child(QDialog* dialog, const char* name) {
  return dialog != nullptr ? dialog->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
}

// Looked up afresh on each call, so no pointer outlives the main window. The cast also gives
// nullptr if the name belongs to something other than a button, such as a menu action.
QAbstractButton* ColletButton() {
  TTorvik* window = MainWindow();
  return window != nullptr ? qobject_cast<QAbstractButton*>(window->Component("Spannzangebtn")) : nullptr;
}

}  // namespace

void TQtJobWindows::MakeJobDialog() {
  auto* dialog = new TPlottenPanel;
  ApplyLanguageTexts(TUiForm::JobProgress, *dialog);
  dialog_.Take(dialog);
}

// The component may be a label or a button, which share no text setter in Qt, hence the two casts.
// Any other widget keeps its content and is merely repainted.
void TQtJobWindows::SetJobDialogText(const char* component, const char* text) {
  QWidget* child = Child(dialog_.Window(), component);
  if (auto* label = qobject_cast<QLabel*>(child)) {
    label->setText(FromCp1252(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
    button->setText(FromCp1252(text));
  }
  // repaint() draws at once, whereas update() would wait for the event loop, which may not run
  // again soon while a job is busy.
  if (child != nullptr) child->repaint();
}

void TQtJobWindows::SetJobDialogLeftJustified(const char* component) {
  if (auto* label = qobject_cast<QLabel*>(Child(dialog_.Window(), component))) {
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
}

void TQtJobWindows::SetJobDialogEnabled(const char* component, bool enabled) {
  if (QWidget* child = Child(dialog_.Window(), component)) child->setEnabled(enabled);
}

// Visits every push button rather than just the named one, so the flag is also cleared on the
// others. A name that matches none leaves the flag off on all of them.
void TQtJobWindows::SetJobDialogDefault(const char* component) {
  auto* dialog = dynamic_cast<TPlottenPanel*>(dialog_.Window());
  if (dialog == nullptr) return;
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    button->setDefault(button->objectName() == QString::fromLatin1(component));
  }
}

void TQtJobWindows::MakeToolChangeMessage(const char* label1, const char* label2, bool colletButton,
                                          bool colletPressed) {
  auto* message = new TFahrMeldung;
  ApplyLanguageTexts(TUiForm::MoveMessage, *message);
  message->Label1->setText(FromCp1252(label1));
  message->Label2->setText(FromCp1252(label2));
  message->BitBtn1->hide();
  message->spannzangebtn->setVisible(colletButton);
  // The job's own message: its collet button serves the job's manual change.
  message->SetColletPusher(StatePusher(psJob));
  message->spannzangebtn->setChecked(colletPressed);
  // Cleared before the new message is taken, so that ToolChangeMessageResult cannot report the
  // answer to an earlier one.
  messageResult_ = 0;
  message_.Take(message);
}

// May be called repeatedly: without a message, or with one already on show, it returns and leaves
// the result alone. The result is stored when Show returns and reads 0 until then.
void TQtJobWindows::ShowToolChangeMessage() {
  if (message_.Window() == nullptr || message_.Shown()) return;
  messageResult_ = message_.Show(false);
}

void TQtJobWindows::FreeToolChangeMessage() {
  message_.Free();
  messageResult_ = 0;
}

int32_t TQtJobWindows::AskToolQuestion(const char* label1, const char* label2) {
  TQuestion question;
  question.label1 = label1;
  question.label2 = label2;
  question.noVisible = false;
  return AskFrage(question);
}

bool TQtJobWindows::StopwatchOpen() { return Windows().StopwatchOpen(); }
void TQtJobWindows::ControlStopwatch(int32_t command) { Windows().ControlStopwatch(command); }

// Asks the recording view, not a widget. Only the value 1 counts as enabled; whatever else the
// view returns reads as false.
bool TQtJobWindows::DialogBoxEnabled(const char* name) {
  return RecordingView().Enabled(TViewForm::ParamDialog, name) == 1;
}

bool TQtJobWindows::ColletButtonEnabled() {
  QAbstractButton* button = ColletButton();
  return button != nullptr && button->isEnabled();
}

bool TQtJobWindows::ColletButtonPressed() {
  QAbstractButton* button = ColletButton();
  return button != nullptr && button->isChecked();
}
