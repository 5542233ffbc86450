// The teach-in window's layout and its handlers, which only call the mode.
#include "ui/modes/teach_in_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "modes/teach_in/teach_in.h"
#include "ui/modes/mode_buttons.h"
#include "ui/widgets/var_edit.h"

namespace {

// Lays out the teach-in window and ties its controls to free functions of the mode, so the form
// makes no decisions of its own. At first only the format panel and the Ende button can be used;
// the list, the recording panel and saving wait until TQtTeachInWindow::Enable switches them on.
// The buttons report through clicked, which setChecked does not emit, so presets made in code
// never reach the mode.
QRadioButton* MakeRadio(QWidget* parent, const QString& name, const QString& text) {
  auto* button = new QRadioButton(text, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

TTeachinForm::TTeachinForm() {
  setObjectName("TTeachinForm");
  setWindowTitle("Teachin");
  auto* layout = new QHBoxLayout(this);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setEnabled(false);
  layout->addWidget(ListBox1);
  auto* controls = new QVBoxLayout;
  layout->addLayout(controls);

  Panel1 = new QGroupBox(this);
  Panel1->setObjectName("Panel1");
  auto* formats = new QVBoxLayout(Panel1);
  rbHPGL = MakeRadio(Panel1, "rbHPGL", "HPGL");
  rbBohren = MakeRadio(Panel1, "rbBohren", "Bohren");
  rbDINISO = MakeRadio(Panel1, "rbDINISO", "DIN/ISO");
  // These three buttons exclude one another without a button group because they share the parent
  // Panel1.
  rbDINISO->setChecked(true);
  Button1 = MakeButton(Panel1, "Button1", "Teachin starten");
  Button2 = MakeButton(Panel1, "Button2", "Nullpunkt anfahren");
  for (QWidget* widget : std::initializer_list<QWidget*>{rbHPGL, rbBohren, rbDINISO, Button1, Button2}) {
    formats->addWidget(widget);
  }
  controls->addWidget(Panel1);

  Panel2 = new QGroupBox(this);
  Panel2->setObjectName("Panel2");
  Panel2->setEnabled(false);
  auto* recording = new QGridLayout(Panel2);
  // The tool and motion buttons are all children of Panel2. Without a group for each set, choosing
  // a tool would uncheck the lift or lower button.
  auto* tools = new QButtonGroup(Panel2);
  for (int32_t n = 0; n < 10; ++n) {
    ToolButtons[n] = MakeRadio(Panel2, QString("RadioButton%1").arg(n + 1), QString::number(n + 1));
    tools->addButton(ToolButtons[n]);
    // Two rows of five: n = 6 is tool 7, named RadioButton7, in row 1 and column 1.
    recording->addWidget(ToolButtons[n], n / 5, n % 5);
    connect(ToolButtons[n], &QRadioButton::clicked, this, [n] { SelectTeachInTool(n + 1); });
  }
  // Tool 1 is only shown as chosen here; SelectTeachInTool is not called for it.
  ToolButtons[0]->setChecked(true);
  auto* motion = new QButtonGroup(Panel2);
  RadioButton11 = MakeRadio(Panel2, "RadioButton11", "Heben");
  RadioButton12 = MakeRadio(Panel2, "RadioButton12", "Senken");
  RadioButton11->setChecked(true);
  motion->addButton(RadioButton11);
  motion->addButton(RadioButton12);
  recording->addWidget(RadioButton11, 2, 0, 1, 2);
  recording->addWidget(RadioButton12, 2, 2, 1, 2);
  CheckBox1 = new QCheckBox("Spindel an", Panel2);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox2 = new QCheckBox(QString::fromUtf8("K\u00fchlung an"), Panel2);
  CheckBox2->setObjectName("CheckBox2");
  Label1 = new QLabel("Geschwindigkeit", Panel2);
  Label1->setObjectName("Label1");
  VarEdit1 = new TVarEdit(Panel2);
  VarEdit1->setObjectName("VarEdit1");
  VarEdit1->SetTyp(typReal);
  VarEdit1->SetVorKommaStellen(3);
  VarEdit1->SetNachKommaStellen(2);
  VarEdit1->SetInitialWert(0.0);
  // These are disabled one by one besides their panel, so enabling Panel2 alone leaves them grey
  // until DinOptions is enabled as well.
  for (QWidget* widget : std::initializer_list<QWidget*>{CheckBox1, CheckBox2, Label1, VarEdit1}) widget->setEnabled(false);
  recording->addWidget(CheckBox1, 3, 0, 1, 2);
  recording->addWidget(CheckBox2, 3, 2, 1, 2);
  recording->addWidget(Label1, 4, 0, 1, 2);
  recording->addWidget(VarEdit1, 4, 2, 1, 2);
  Button3 = MakeButton(Panel2, "Button3", "Linie fahren");
  Button7 = MakeButton(Panel2, "Button7", "Kreisbogen");
  // The arc has its own switch, TTeachInControls::Arc, and also stays grey when the panel is
  // enabled.
  Button7->setEnabled(false);
  Button4 = MakeButton(Panel2, "Button4", QString::fromUtf8("\u00fcbernehmen"));
  Button5 = MakeButton(Panel2, "Button5", QString::fromUtf8("l\u00f6schen"));
  Button6 = MakeButton(Panel2, "Button6", "Programmende");
  // Rows 0 to 4 hold the tools, motion, check boxes and speed. The five buttons follow in rows 5
  // to 9, each across all five columns.
  int32_t row = 5;
  for (QPushButton* button : {Button3, Button7, Button4, Button5, Button6}) recording->addWidget(button, row++, 0, 1, 5);
  controls->addWidget(Panel2);

  BitBtn1 = MakeButton(this, "BitBtn1", "Speichern");
  BitBtn1->setEnabled(false);
  EndeBtn = MakeButton(this, "EndeBtn", "&Ende");
  EndeBtn->setToolTip("Funktion verlassen");
  controls->addWidget(BitBtn1);
  controls->addWidget(EndeBtn);

  connect(Button1, &QPushButton::clicked, this, [] { StartRecording(); });
  connect(Button2, &QPushButton::clicked, this, [] { TeachZeroPoint(); });
  connect(Button3, &QPushButton::clicked, this, [] { TeachLine(); });
  connect(Button7, &QPushButton::clicked, this, [] { TeachArc(); });
  connect(Button4, &QPushButton::clicked, this, [] { TakeOverPosition(); });
  connect(Button5, &QPushButton::clicked, this, [] { DeleteTeachInLine(); });
  connect(Button6, &QPushButton::clicked, this, [] { AddProgramEnd(); });
  connect(RadioButton11, &QRadioButton::clicked, this, [] { SelectTeachInRapid(true); });
  connect(RadioButton12, &QRadioButton::clicked, this, [] { SelectTeachInRapid(false); });
  connect(CheckBox1, &QCheckBox::clicked, this, [](bool on) { SetTeachInSpindle(on); });
  connect(CheckBox2, &QCheckBox::clicked, this, [](bool on) { SetTeachInCoolant(on); });
  // The feed is passed on when the field calls OnExit, not with each typed character.
  VarEdit1->OnExit = [](TVarEdit& field) { SetTeachInFeed(VariantToDouble(field.GetErgebnis())); };
  // Unlike clicked, this signal also follows changes made in code, which is why ShowLines blocks
  // it. The index is -1 when no row is current.
  connect(ListBox1, &QListWidget::currentRowChanged, this, [](int index) { SelectTeachInLine(index); });
  connect(BitBtn1, &QPushButton::clicked, this, [] { SaveTeachIn(); });
  connect(EndeBtn, &QPushButton::clicked, this, [] { EndTeachIn(); });

  // The timer is only prepared here. Once TQtTeachInWindow::Create starts it, it fires every 10 ms
  // until ShowModal stops it.
  Timer1 = new QTimer(this);
  Timer1->setInterval(10);
  connect(Timer1, &QTimer::timeout, this, [] { ShowTeachInForm(); });
}

// QDialog::reject is not called, so Esc does not close the window by itself; closing is left to
// teach-in.
void TTeachinForm::reject() { EndTeachIn(); }
