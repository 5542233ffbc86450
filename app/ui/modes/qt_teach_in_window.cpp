// The teach-in window in Qt.
#include "ui/modes/qt_teach_in_window.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

#include "modes/teach_in/teach_in.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/modes/teach_in_form.h"
#include "ui/qt_text.h"
#include "ui/texts/language_texts.h"
#include "ui/widgets/var_edit.h"

// Puts a TTeachinForm behind calls that need no Qt types, so that teach-in can drive its window.
// Create places the form in slot_ and starts Timer1; the timer's handler calls teach-in, and
// ShowModal then runs the form and reports its end through TeachInWindowClosed. The other methods
// that touch the form fetch it through Form() and do nothing or return a default when there is
// none. The cast in Form() holds because Create puts a TTeachinForm, and no other type, into
// slot_.
TTeachinForm* TQtTeachInWindow::Form() const { return static_cast<TTeachinForm*>(slot_.Window()); }

void TQtTeachInWindow::Create() {
  auto* form = new TTeachinForm;
  slot_.Take(form);
  ApplyLanguageTexts(TUiForm::TeachIn, *form);
  // The timer fires only once the event loop runs again, so Create returns before the modal call
  // begins.
  form->Timer1->start();
}

void TQtTeachInWindow::ShowModal() {
  // Timer1 repeats; left running, it would fire inside the modal loop and ask for the window
  // again.
  if (TTeachinForm* form = Form()) form->Timer1->stop();
  slot_.Show(true);
  TeachInWindowClosed();
}

void TQtTeachInWindow::Enable(TTeachInControls controls, bool enabled) {
  TTeachinForm* form = Form();
  if (form == nullptr) return;
  switch (controls) {
    case TTeachInControls::FormatChoice: form->Panel1->setEnabled(enabled); return;
    case TTeachInControls::Recording:
      form->Panel2->setEnabled(enabled);
      // The list is a child of the form and not of Panel2, so it has to be switched separately.
      form->ListBox1->setEnabled(enabled);
      return;
    case TTeachInControls::DinOptions:
      for (QWidget* widget : std::initializer_list<QWidget*>{form->Label1, form->VarEdit1, form->CheckBox1, form->CheckBox2}) {
        widget->setEnabled(enabled);
      }
      return;
    case TTeachInControls::Arc: form->Button7->setEnabled(enabled); return;
    case TTeachInControls::Save: form->BitBtn1->setEnabled(enabled); return;
  }
}

bool TQtTeachInWindow::Enabled(TTeachInControls controls) {
  TTeachinForm* form = Form();
  if (form == nullptr) return false;
  switch (controls) {
    case TTeachInControls::FormatChoice: return form->Panel1->isEnabled();
    case TTeachInControls::Recording: return form->Panel2->isEnabled();
    // A widget counts as enabled only if its parents are too, so this is false while Panel2 is
    // disabled, whatever was set for DinOptions.
    case TTeachInControls::DinOptions: return form->VarEdit1->isEnabled();
    case TTeachInControls::Arc: return form->Button7->isEnabled();
    case TTeachInControls::Save: return form->BitBtn1->isEnabled();
  }
  return false;
}

TTeachInFormat TQtTeachInWindow::Format() {
  TTeachinForm* form = Form();
  // No form gives DIN/ISO, which is also the form's preset. Drill is what remains when neither of
  // the other two buttons is checked.
  if (form == nullptr || form->rbDINISO->isChecked()) return TTeachInFormat::DinIso;
  return form->rbHPGL->isChecked() ? TTeachInFormat::Hpgl : TTeachInFormat::Drill;
}

bool TQtTeachInWindow::RapidChecked() {
  TTeachinForm* form = Form();
  return form == nullptr || form->RadioButton11->isChecked();
}

void TQtTeachInWindow::SetMotionCaptions(const std::string& rapid, const std::string& feed) {
  TTeachinForm* form = Form();
  if (form == nullptr) return;
  form->RadioButton11->setText(FromCp1252(rapid));
  form->RadioButton12->setText(FromCp1252(feed));
}

void TQtTeachInWindow::ShowLines(const std::vector<std::string>& lines, int32_t selected) {
  TTeachinForm* form = Form();
  if (form == nullptr) return;
  // Refilling the list changes its current row, and currentRowChanged leads to SelectTeachInLine.
  // Without the blocker teach-in would be told of selections the operator never made.
  const QSignalBlocker quiet(form->ListBox1);
  form->ListBox1->clear();
  for (const std::string& line : lines) form->ListBox1->addItem(FromCp1252(line));
  form->ListBox1->setCurrentRow(selected);
}

bool TQtTeachInWindow::AskSavePath(const std::string& title, const std::string& folder, const std::string& name,
                                   const std::string& ext, std::string& path) {
  TFileDialogRequest request;
  request.title = FromCp1252(title);
  // The strings differ in encoding: the title is CP1252, the folder is in the file system's
  // encoding, and name and extension are UTF-8.
  request.directory = QFile::decodeName(folder.c_str());
  request.proposedName = QString::fromStdString(name);
  request.defaultExtension = QString::fromStdString(ext);
  request.filter = QString::fromStdString("*." + ext + "|*." + ext);
  const std::optional<TFileChoice> choice = Dialogs().SaveFile(request);
  // On cancel path keeps the caller's value.
  if (!choice) return false;
  path = choice->path;
  return true;
}

TQtTeachInWindow& QtTeachInWindow() {
  static TQtTeachInWindow window;
  return window;
}
