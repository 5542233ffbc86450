// The digitizing window's layout and its handlers, which only call the mode.
#include "ui/modes/digitize_form.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modes/digitize/digitize.h"
#include "modes/shared/measurement_folder.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/modes/mode_buttons.h"
#include "ui/widgets/auto_led.h"
#include "ui/widgets/var_edit.h"

namespace {

// Builds the digitizing window and connects its controls to free functions of the mode, which do
// the measuring and the file work. The constructor creates the widgets and keeps those that matter
// later in public members, so that code outside the class can read the inputs and update the
// displays. The load and save buttons first ask for a path and go on only if one was chosen.
// Timer1 calls ShowDigitizeForm on each timeout, but the constructor only prepares it and does not
// start it.
constexpr const char* kFieldNames[8] = {"minx", "miny", "maxx", "maxy", "diffx", "diffy", "startz", "hochz"};
// The position in these three tables is also the kind given to TransformGrid, so they must keep
// the same order: 1 is mduprebtn, the right arrow and the hint for appending on the right.
constexpr const char* kTransformNames[5] = {"minvertbtn", "mduprebtn", "mduplibtn", "mdupobbtn", "mdupunbtn"};
constexpr const char* kTransformTexts[5] = {"\u2195", "\u2192", "\u2190", "\u2191", "\u2193"};
constexpr const char* kTransformHints[5] = {
    "Messwerte invertieren (positiv/negativ)", "Duplizieren/Spiegeln/rechts anf\u00fcgen",
    "Duplizieren/Spiegeln/links anf\u00fcgen", "Duplizieren/Spiegeln/oben anf\u00fcgen",
    "Duplizieren/Spiegeln/unten anf\u00fcgen"};

void LadBtnClick() {
  TFileDialogRequest request;
  request.title = "Messdatei laden";
  // decodeName converts the folder's bytes by the file system's encoding, which keeps umlauts in
  // the path intact.
  request.directory = QFile::decodeName(LastMeasurementFolder().c_str());
  request.filter = "Messdatei (*.MES)|*.MES";
  // A cancelled dialog gives an empty optional, and the grid in memory is then left as it was.
  if (const std::optional<TFileChoice> choice = Dialogs().OpenFile(request)) ReadMeasurementFile(choice->path);
}

// Serves both save buttons: program is false for the measurement file and true for the CNC paths.
// It alone selects the title, the proposed name, the default extension and the writer; the
// extension the user picks does not change which writer is called.
void SaveClick(bool program) {
  TFileDialogRequest request;
  request.title = program ? "Bahnen speichern" : "Messdatei speichern";
  request.directory = QFile::decodeName(LastMeasurementFolder().c_str());
  request.filter = "Mess- oder CNC-Datei (*.MES,*CNC)|*.MES;*.CNC";
  request.proposedName = program ? "NONAME.CNC" : "NONAME.MES";
  request.defaultExtension = program ? "CNC" : "MES";
  const std::optional<TFileChoice> choice = Dialogs().SaveFile(request);
  if (!choice) return;
  if (program) {
    WriteGridProgram(choice->path);
  } else {
    WriteMeasurementFile(choice->path);
  }
}

// All eight number fields are made here and share one type, digit setting, sign setting and start
// value, so a change affects every one of them. The parent owns the returned field.
TVarEdit* MakeField(QWidget* parent, const char* name) {
  auto* field = new TVarEdit(parent);
  field->setObjectName(name);
  field->SetTyp(typReal);
  field->SetVorKommaStellen(4);
  field->SetNachKommaStellen(2);
  field->SetVorzeichen(true);
  field->SetInitialWert(0.0);
  return field;
}

// A caption named as its component; text in UTF-8.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(name);
  return label;
}

// The text must be UTF-8 because captions such as "vorwärts/rückwärts" contain umlauts. The box
// starts unchecked.
QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* text) {
  auto* box = new QCheckBox(QString::fromUtf8(text), parent);
  box->setObjectName(name);
  return box;
}

}  // namespace

TMessForm::TMessForm() {
  setObjectName("TMessForm");
  setWindowTitle("Digitalisieren");
  auto* layout = new QVBoxLayout(this);

  auto* areaGroup = new QGroupBox(QString::fromUtf8("Bereich und Ma\u00dfe"), this);
  areaGroup->setObjectName("GroupBox1");
  auto* area = new QGridLayout(areaGroup);
  const char* rowNames[] = {"Label24", "Label1", "Label2"};
  const char* rowTexts[] = {"Linke untere Ecke", "Rechte obere Ecke", "Me\u00dfabstand"};
  for (int32_t row = 0; row < 3; ++row) {
    // The grid belongs to areaGroup, so adding a widget to it makes that group box the parent
    // instead of the window.
    area->addWidget(MakeLabel(this, rowNames[row], rowTexts[row]), row, 0);
    for (int32_t axis = 0; axis < 2; ++axis) {
      // Rows 0 to 2 fill fields 0 to 5 in the order of kFieldNames: row 1 with axis 0 gives 2,
      // which is maxx, and row 2 with axis 1 gives 5, which is diffy.
      const int32_t index = row * 2 + axis;
      Fields[index] = MakeField(this, kFieldNames[index]);
      // X takes columns 1 and 2 and Y takes 3 and 4, which leaves column 5 for the unit and 6 for
      // the corner buttons.
      area->addWidget(new QLabel(axis == 0 ? "X" : "Y", this), row, 1 + axis * 2);
      area->addWidget(Fields[index], row, 2 + axis * 2);
    }
    area->addWidget(new QLabel("mm", this), row, 5);
  }
  AnfahrBtn1 = MakeButton(this, "AnfahrBtn1", "anfahren");
  AnfahrBtn2 = MakeButton(this, "AnfahrBtn2", "anfahren");
  area->addWidget(AnfahrBtn1, 0, 6);
  area->addWidget(AnfahrBtn2, 1, 6);
  const char* heightNames[] = {"Label9", "Label3"};
  const char* heightTexts[] = {"H\u00f6he bei Start der Messung", "R\u00fcckzugsh\u00f6he (relativ zum letzten Me\u00dfpunkt)"};
  for (int32_t n = 0; n < 2; ++n) {
    // The two heights follow the six area values: n = 0 is startz in grid row 3, n = 1 is hochz in
    // row 4.
    Fields[6 + n] = MakeField(this, kFieldNames[6 + n]);
    // The caption spans columns 0 to 2, and the field goes in column 4, so that it lines up with
    // the Y fields above.
    area->addWidget(MakeLabel(this, heightNames[n], heightTexts[n]), 3 + n, 0, 1, 3);
    area->addWidget(Fields[6 + n], 3 + n, 4);
    area->addWidget(new QLabel("mm", this), 3 + n, 5);
  }
  layout->addWidget(areaGroup);

  auto* run = new QHBoxLayout;
  cbmvorrueck = MakeCheck(this, "cbmvorrueck", "vorw\u00e4rts/r\u00fcckw\u00e4rts");
  Label11 = new QLabel("0 / 0", this);
  Label11->setObjectName("Label11");
  led = new TAutoLed(this);
  led->setObjectName("led");
  led->SetTrueColor(0xFF0000);
  led->SetFalseColor(0x000000);
  run->addWidget(cbmvorrueck);
  run->addWidget(MakeLabel(this, "Label13", "Messpunkte"));
  run->addWidget(Label11);
  run->addWidget(led);
  layout->addLayout(run);

  auto* position = new QHBoxLayout;
  for (int32_t axis = 0; axis < 3; ++axis) {
    AbsPos[axis] = new QLabel(this);
    // Indexing the literal picks one letter, so axis 0 gives the object name "AbsPosX".
    AbsPos[axis]->setObjectName(QString("AbsPos") + QChar("XYZ"[axis]));
    position->addWidget(new QLabel(QString(QChar("XYZ"[axis])) + ":", this));
    position->addWidget(AbsPos[axis]);
  }
  layout->addLayout(position);

  auto* files = new QGroupBox("Daten sichern/laden", this);
  files->setObjectName("GroupBox2");
  auto* filesLayout = new QGridLayout(files);
  LadBtn = MakeButton(files, "LadBtn", "laden");
  SpeichBtn1 = MakeButton(files, "SpeichBtn1", "speichern");
  SpeichBtn2 = MakeButton(files, "SpeichBtn2", "speichern");
  cbkreuz = MakeCheck(files, "cbkreuz", "kreuzweise");
  cbvorrueck = MakeCheck(files, "cbvorrueck", "vorw\u00e4rts/r\u00fcckw\u00e4rts");
  filesLayout->addWidget(MakeLabel(files, "Label4", "Daten aus Me\u00dfdatei laden"), 0, 0);
  filesLayout->addWidget(LadBtn, 0, 1);
  filesLayout->addWidget(MakeLabel(files, "Label5", "Daten als Me\u00dfdatei speichern"), 1, 0);
  filesLayout->addWidget(SpeichBtn1, 1, 1);
  filesLayout->addWidget(MakeLabel(files, "Label6", "Daten als CNC-Datei speichern"), 2, 0);
  filesLayout->addWidget(SpeichBtn2, 2, 1);
  // This caption spans both columns as a heading for the two check boxes below it, which set how
  // paths are made.
  filesLayout->addWidget(MakeLabel(files, "Label7", "Bahnen erzeugen"), 3, 0, 1, 2);
  filesLayout->addWidget(cbkreuz, 4, 0);
  filesLayout->addWidget(cbvorrueck, 4, 1);
  auto* transforms = new QHBoxLayout;
  for (int32_t kind = 0; kind < 5; ++kind) {
    TransformBtns[kind] = new QToolButton(files);
    TransformBtns[kind]->setObjectName(kTransformNames[kind]);
    TransformBtns[kind]->setText(QString::fromUtf8(kTransformTexts[kind]));
    TransformBtns[kind]->setToolTip(QString::fromUtf8(kTransformHints[kind]));
    transforms->addWidget(TransformBtns[kind]);
    // kind is captured by value because the loop variable no longer exists when the button is
    // clicked.
    connect(TransformBtns[kind], &QToolButton::clicked, this, [kind] { TransformGrid(kind); });
  }
  filesLayout->addLayout(transforms, 5, 0, 1, 2);
  layout->addWidget(files);

  auto* buttons = new QHBoxLayout;
  StartBtn = MakeButton(this, "StartBtn", "Start");
  StartBtn->setToolTip("Vermessung starten");
  StopBtn = MakeButton(this, "StopBtn", "&Stop");
  StopBtn->setToolTip("Vermessung abbrechen");
  EndeBtn = MakeButton(this, "EndeBtn", "&Ende");
  EndeBtn->setToolTip("Funktion verlassen");
  for (QPushButton* button : {StartBtn, StopBtn, EndeBtn}) buttons->addWidget(button);
  layout->addLayout(buttons);

  // The window is the context object of these connections, so they end when it is destroyed.
  connect(StartBtn, &QPushButton::clicked, this, [] { StartDigitize(); });
  connect(StopBtn, &QPushButton::clicked, this, [] { AbortDigitize(); });
  connect(EndeBtn, &QPushButton::clicked, this, [] { EndDigitize(); });
  // Corner 1 is the lower left one in grid row 0, corner 2 the upper right one in row 1, matching
  // the rows the buttons sit in.
  connect(AnfahrBtn1, &QPushButton::clicked, this, [] { TeachCorner(1); });
  connect(AnfahrBtn2, &QPushButton::clicked, this, [] { TeachCorner(2); });
  connect(LadBtn, &QPushButton::clicked, this, [] { LadBtnClick(); });
  connect(SpeichBtn1, &QPushButton::clicked, this, [] { SaveClick(false); });
  connect(SpeichBtn2, &QPushButton::clicked, this, [] { SaveClick(true); });

  // Once started, it fires about every 10 ms on the window's thread, so ShowDigitizeForm has to
  // return quickly or the window becomes sluggish.
  Timer1 = new QTimer(this);
  Timer1->setInterval(10);
  connect(Timer1, &QTimer::timeout, this, [] { ShowDigitizeForm(); });
}

// QDialog::reject is not called, so Esc or the close box does not hide the window by itself;
// whether and when it closes is left to EndDigitize.
void TMessForm::reject() { EndDigitize(); }
