// The start-from dialog.
#include "ui/dialogs/start_from_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "ui/dialogs/dialog_service.h"
#include "ui/texts/language_texts.h"
#include "ui/widgets/var_edit.h"
#include "ui/windows/file_list.h"

namespace {

// Builds a fixed-size modal dialog in code and turns the user's answer into a mode number plus one
// integer. The small factories give each widget its object name and place, the constructor puts
// them together, and AskStartFrom sets the texts, enables what the caller allows, runs the dialog
// and reads it back. The four radio buttons have the same panel as parent, so Qt keeps them
// mutually exclusive.
QRadioButton* Choice(QWidget* panel, const char* name, const char* caption, int top) {
  auto* button = new QRadioButton(QString::fromUtf8(caption), panel);
  button->setObjectName(name);
  button->setGeometry(16, top, 230, 21);
  return button;
}

TVarEdit* Field(QWidget* panel, const char* name, uint16_t digits, int top) {
  auto* field = new TVarEdit(panel);
  field->setObjectName(name);
  field->SetTyp(typInteger);
  field->SetVorKommaStellen(digits);
  field->SetNachKommaStellen(0);
  field->SetAutoSize(false);
  field->setGeometry(264, top, 81, 21);
  field->SetInitialWert(int32_t{0});
  return field;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, int left, int result) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(name);
  button->setGeometry(left, 192, 89, 33);
  // The result code given here becomes the dialog's result through done. The cast holds because
  // the constructor passes the dialog itself as parent.
  QObject::connect(button, &QPushButton::clicked, parent,
                   [parent, result] { static_cast<QDialog*>(parent)->done(result); });
  return button;
}

int32_t IntegerOf(TVarEdit& field) { return VariantToInt32(field.GetErgebnis()); }

}  // namespace

Tstartab::Tstartab(QWidget* owner) : QDialog(owner) {
  setObjectName("Tstartab");
  setWindowTitle("Start ab...");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(400, 256);

  Label1 = new QLabel(QString::fromUtf8("Starte Job ab Programmstelle..."), this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(0, 10, 400, 20);
  Label1->setAlignment(Qt::AlignCenter);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);

  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  panel->setGeometry(16, 48, 361, 129);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  RadioButton1 = Choice(panel, "RadioButton1", "Prozent %", 14);
  VarEdit1 = Field(panel, "VarEdit1", 3, 14);
  RadioButton2 = Choice(panel, "RadioButton2", "Markierte Zeile in Echtzeitfenster", 42);
  RadioButton3 = Choice(panel, "RadioButton3", "Abbruchstelle minus Prozent", 70);
  VarEdit2 = Field(panel, "VarEdit2", 3, 70);
  RadioButton4 = Choice(panel, "RadioButton4", "Abbruchstelle minus Zeilen", 98);
  VarEdit3 = Field(panel, "VarEdit3", 6, 98);
  // Checked from the start so that Start at once already has a valid choice. It has to be this
  // button, the only one of the four that AskStartFrom never disables.
  RadioButton1->setChecked(true);

  BitBtn1 = Button(this, "BitBtn1", "Start", 95, QDialog::Accepted);
  BitBtn2 = Button(this, "BitBtn2", "Abbruch", 223, QDialog::Rejected);
  BitBtn1->setDefault(true);
}

std::optional<TStartFromChoice> AskStartFrom(bool markedLine, bool resumePoint) {
  Tstartab dialog;
  ApplyLanguageTexts(TUiForm::StartFrom, dialog);
  dialog.RadioButton2->setEnabled(markedLine);
  for (QWidget* choice : std::initializer_list<QWidget*>{dialog.RadioButton3, dialog.RadioButton4, dialog.VarEdit2,
                                                         dialog.VarEdit3}) {
    choice->setEnabled(resumePoint);
  }
  if (Dialogs().Exec(dialog) != QDialog::Accepted) return std::nullopt;
  // The list selection is raised by one to give the line number: a selection of 4 returns {2, 5}.
  if (dialog.RadioButton2->isChecked()) return TStartFromChoice{2, GetFileListSelection() + 1};
  if (dialog.RadioButton3->isChecked()) return TStartFromChoice{3, IntegerOf(*dialog.VarEdit2)};
  if (dialog.RadioButton4->isChecked()) return TStartFromChoice{4, IntegerOf(*dialog.VarEdit3)};
  // With none of the other three checked, RadioButton1 is the one left: 50 in VarEdit1 returns {1,
  // 50}.
  return TStartFromChoice{1, IntegerOf(*dialog.VarEdit1)};
}
