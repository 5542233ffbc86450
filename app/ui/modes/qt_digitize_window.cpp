// The digitizing window in Qt.
#include "ui/modes/qt_digitize_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "platform/message_box.h"
#include "ui/modes/digitize_form.h"
#include "ui/qt_text.h"
#include "ui/texts/language_texts.h"
#include "ui/widgets/auto_led.h"
#include "ui/widgets/var_edit.h"

namespace {

// Lets the digitizing mode drive its Qt form through enum values, axis numbers and CP1252 texts,
// which are mapped here to the widgets of TMessForm. One TModalSlot holds the form: Create makes
// it, applies the language texts and starts its timer, and ShowModal later shows it. The calls
// that read or change widgets look the form up each time; without one they change nothing and
// return 0.0 or false.
QCheckBox* Box(TMessForm& form, TDigitizeCheck box) {
  switch (box) {
    case TDigitizeCheck::Serpentine: return form.cbmvorrueck;
    case TDigitizeCheck::ExportAlternate: return form.cbvorrueck;
    default: return form.cbkreuz;
  }
}

}  // namespace

// The cast is unchecked; it holds because Create puts nothing but a TMessForm into the slot.
TMessForm* TQtDigitizeWindow::Form() const { return static_cast<TMessForm*>(slot_.Window()); }

void TQtDigitizeWindow::Create() {
  auto* form = new TMessForm;
  slot_.Take(form);
  ApplyLanguageTexts(TUiForm::Digitizing, *form);
  // The form is shown from this timer, so Create returns first and the modal call begins later,
  // from the event loop.
  form->Timer1->start();
}

void TQtDigitizeWindow::ShowModal() {
  // The timer must stop before the modal event loop starts, or it could fire inside that loop and
  // ask to show the form again.
  if (TMessForm* form = Form()) form->Timer1->stop();
  slot_.Show(true);
}

void TQtDigitizeWindow::SetField(TDigitizeField field, double displayValue) {
  // The enum value is the index into Fields, so the two orders must stay in step.
  if (TMessForm* form = Form()) form->Fields[static_cast<int32_t>(field)]->SetInitialWert(displayValue);
}

double TQtDigitizeWindow::Field(TDigitizeField field) {
  TMessForm* form = Form();
  // A missing form gives 0.0, which the caller cannot tell from a field that holds 0.
  return form == nullptr ? 0.0 : VariantToDouble(form->Fields[static_cast<int32_t>(field)]->GetErgebnis());
}

void TQtDigitizeWindow::SetChecked(TDigitizeCheck box, bool checked) {
  if (TMessForm* form = Form()) Box(*form, box)->setChecked(checked);
}

bool TQtDigitizeWindow::Checked(TDigitizeCheck box) {
  TMessForm* form = Form();
  return form != nullptr && Box(*form, box)->isChecked();
}

void TQtDigitizeWindow::Enable(TDigitizeButton button, bool enabled) {
  TMessForm* form = Form();
  if (form == nullptr) return;
  switch (button) {
    case TDigitizeButton::Start: form->StartBtn->setEnabled(enabled); return;
    case TDigitizeButton::Stop: form->StopBtn->setEnabled(enabled); return;
    case TDigitizeButton::End: form->EndeBtn->setEnabled(enabled); return;
    case TDigitizeButton::Load: form->LadBtn->setEnabled(enabled); return;
    case TDigitizeButton::Save: form->SpeichBtn1->setEnabled(enabled); return;
    case TDigitizeButton::Export: form->SpeichBtn2->setEnabled(enabled); return;
    case TDigitizeButton::Corner1: form->AnfahrBtn1->setEnabled(enabled); return;
    case TDigitizeButton::Corner2: form->AnfahrBtn2->setEnabled(enabled); return;
    // One value stands for the whole group, so the transform buttons are switched together.
    case TDigitizeButton::Transforms:
      for (QToolButton* transform : form->TransformBtns) transform->setEnabled(enabled);
      return;
  }
}

void TQtDigitizeWindow::SetPointCount(const std::string& text) {
  if (TMessForm* form = Form()) form->Label11->setText(FromCp1252(text));
}

void TQtDigitizeWindow::SetPosition(int32_t axis, const std::string& text) {
  TMessForm* form = Form();
  // Only axes 0 to 2 have a position label; an axis 3 is ignored rather than read past them.
  if (form == nullptr || axis < 0 || axis > 2) return;
  form->AbsPos[axis]->setText(FromCp1252(text));
}

void TQtDigitizeWindow::SetProbeLed(bool on) {
  if (TMessForm* form = Form()) form->led->ChangeValue(on);
}

// Needs no form: the message box stands on its own, so it also works before Create or after the
// form has gone.
void TQtDigitizeWindow::ShowFileProblem(const std::string& text) {
  platform::MessageBoxRequest box;
  box.caption = "Digitalisieren";
  box.text = text;
  box.icon = platform::MbIcon::Stop;
  platform::ShowMessageBox(box);
}

TQtDigitizeWindow& QtDigitizeWindow() {
  // Made on the first call and kept until the program exits, so the pointer given to
  // SetDigitizeWindow stays valid.
  static TQtDigitizeWindow window;
  return window;
}
