// The signal-test window.
#include "ui/modes/signal_test_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "modes/special/special.h"
#include "ui/modes/mode_buttons.h"
#include "ui/modes/service_led.h"
#include "ui/widgets/auto_led.h"

namespace {

// Builds the signal-test dialog from two tables, one for inputs and one for outputs. The
// constructor turns each entry into a lamp and a label in the grid and files the lamp in leds_
// under its LED number, where Led() finds it. Clicks, slider moves and the end of the test go
// straight to the signal test's functions, so the window itself keeps no signal states.
struct TSignalLed {
  int32_t led;
  const char* labelName;
  const char* label;  // UTF-8
};
// The order here is the order on screen and is independent of the LED number: LED 26 stands in the
// tenth row. A number must occur once across both tables and fit leds_, because it is the index
// there.
constexpr TSignalLed kInputs[] = {
    {1, "Label5", "Endschalter X-"},  {2, "Label6", "Endschalter X+"},  {3, "Label7", "Endschalter Y-"},
    {4, "Label8", "Endschalter Y+"},  {5, "Label9", "Endschalter Z-"},  {6, "Label10", "Endschalter Z+"},
    {7, "Label2", "Referenz X"},      {8, "Label3", "Referenz Y"},      {9, "Label4", "Referenz Z"},
    {26, "Label27", "Referenz 4/Xb"}, {25, "Label24", "Start"},         {24, "Label25", "Spindel dreht"},
    {23, "Label26", "Haube"},         {28, "Label31", "Taster"},
};
constexpr TSignalLed kOutputs[] = {
    {10, "Label11", "Spindel"},
    {11, "Label12", "K\u00fchlung"},
    {20, "Label14", "Dosieren"},
    {21, "Label15", "Ausblasen"},
    {22, "Label16", "Job l\u00e4uft"},
    {27, "Label30", "Spannzange"},
    {12, "Label13", "Ausgang M70 (Q100)"},
    {13, "Label17", "Ausgang M71 (Q101)"},
    {14, "Label18", "Ausgang M72 (Q102)"},
    {15, "Label19", "Ausgang M73 (Q103)"},
    {16, "Label20", "Ausgang M74 (Q104)"},
    {17, "Label21", "Ausgang M75 (Q105)"},
    {18, "Label22", "Ausgang M76 (Q106)"},
    {19, "Label23", "Ausgang M77 (Q107)"},
};

}  // namespace

TSignaltestform::TSignaltestform(bool analogSpindle) {
  setObjectName("TSignaltestform");
  setWindowTitle("Signaltest");
  auto* heading = new QLabel(QString::fromUtf8("Test der Ein- und Ausg\u00e4nge"), this);
  heading->setObjectName("Label1");
  auto* grid = new QGridLayout;
  // Lamps go into the given column and labels into the next one, so inputs take columns 0 and 1
  // and outputs 2 and 3.
  auto addLeds = [&](const auto& leds, int column, bool output) {
    int row = 0;
    for (const TSignalLed& signal : leds) {
      // The number is copied into the handler, which lives on after the loop variable is gone.
      auto* lamp = MakeServiceLed(signal.led, output, this, [led = signal.led] { SignalTestLedClick(led); });
      leds_[signal.led] = lamp;
      grid->addWidget(lamp, row, column);
      auto* label = new QLabel(QString::fromUtf8(signal.label), this);
      label->setObjectName(signal.labelName);
      grid->addWidget(label, row, column + 1);
      ++row;
    }
  };
  addLeds(kInputs, 0, false);
  addLeds(kOutputs, 2, true);
  auto* speedLabel = new QLabel("Spindeldrehzahl", this);
  speedLabel->setObjectName("Label28");
  ScrollBar1 = new QScrollBar(Qt::Horizontal, this);
  ScrollBar1->setObjectName("ScrollBar1");
  ScrollBar1->setRange(0, 100);
  // The slider starts at 0 and valueChanged reports changes only, so building the window sends no
  // voltage.
  connect(ScrollBar1, &QScrollBar::valueChanged, this, [](int value) { SetSignalTestVoltage(value); });
  Label29 = new QLabel("0.0V", this);
  Label29->setObjectName("Label29");
  for (QWidget* widget : {static_cast<QWidget*>(speedLabel), static_cast<QWidget*>(ScrollBar1),
                          static_cast<QWidget*>(Label29)}) {
    // Without an analog spindle the row stays in place but is greyed out.
    widget->setEnabled(analogSpindle);
  }
  auto* spindle = new QHBoxLayout;
  spindle->addWidget(speedLabel);
  spindle->addWidget(ScrollBar1, 1);
  spindle->addWidget(Label29);
  auto* end = MakeButton(this, "BitBtn1", "Ende");
  connect(end, &QPushButton::clicked, this, [this] { EndClick(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addLayout(grid);
  layout->addLayout(spindle);
  layout->addWidget(end, 0, Qt::AlignRight);
}

void TSignaltestform::EndClick() {
  // The test is ended before the dialog closes. reject() leads here too, so Esc and the title
  // bar's close button take the same path as the button.
  EndSignalTest();
  done(1);
}
