// The pin-test window and its start from the parameter dialog.
#include "ui/modes/pin_test_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>
#include <vector>

#include "core/base/state_stack.h"
#include "core/seams/mode_control.h"
#include "modes/special/special.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/modes/qt_special_windows.h"
#include "ui/modes/service_led.h"
#include "ui/widgets/auto_led.h"

namespace {

// A row of LEDs: the first LED's number, the pins, and the output each
// LED switches (-1 for inputs).
struct TPinRow {
  const char* title;  // UTF-8
  // LEDs count up from here, one per pin: firstLed 6 with four pins gives LEDs 6 to 9.
  int32_t firstLed;
  std::vector<int32_t> pins;
  // Outputs count up the same way: four pins from 0 give outputs 0 to 3, and eight pins from 4
  // give 4 to 11.
  int32_t firstOutput;
};

struct TConnector {
  const char* name;
  std::vector<TPinRow> rows;
  bool ioCard;
};

// The rows' LED numbers join without gaps or overlaps: 1 to 5, 6 to 9, 10 to 17, 18 to 25 and 26
// to 33. They index leds_, so the highest must not exceed kPinTestLeds. Pin order counts too: EA15
// ends with pin 8, which gets LED 33 and output 11.
const TConnector kConnectors[] = {
    {"LPT25", {{"Eing\u00e4nge", 1, {10, 11, 12, 13, 15}, -1}, {"Ausg\u00e4nge", 6, {1, 14, 16, 17}, 0}}, false},
    {"EA25",
     {{"Eing\u00e4nge", 10, {14, 15, 16, 17, 18, 19, 20, 21}, -1},
      {"Eing\u00e4nge", 18, {22, 23, 24, 25, 13, 1, 2, 3}, -1}},
     true},
    {"EA15", {{"Ausg\u00e4nge", 26, {9, 10, 11, 12, 13, 14, 15, 8}, 4}}, true},
};

}  // namespace

// Turns each connector of the table into a group box with a grid and records each lamp in leds_,
// where Led finds it by number.
TSigTestRK::TSigTestRK(bool ioCard, QWidget* owner) : QDialog(owner) {
  setObjectName("TSigTestRK");
  setWindowTitle("Signale testen");
  auto* layout = new QVBoxLayout(this);
  for (const TConnector& connector : kConnectors) {
    auto* group = new QGroupBox(connector.name, this);
    auto* grid = new QGridLayout(group);
    int row = 0;
    for (const TPinRow& pins : connector.rows) {
      grid->addWidget(new QLabel(QString::fromUtf8(pins.title), group), row, 0);
      grid->addWidget(new QLabel("Pin", group), row + 1, 0);
      for (std::size_t i = 0; i < pins.pins.size(); ++i) {
        const int32_t led = pins.firstLed + static_cast<int32_t>(i);
        const bool output = pins.firstOutput >= 0;
        std::function<void()> onClick;
        // The output number is copied into the handler, as the loop variables are gone when a
        // click comes. Pin 14 of LPT25 has i = 1, so LED 7 requests output 1. Inputs keep an empty
        // handler.
        if (output) onClick = [n = pins.firstOutput + static_cast<int32_t>(i)] { RequestPinTestOutput(n); };
        auto* lamp = MakeServiceLed(led, output, group, std::move(onClick));
        leds_[led] = lamp;
        // Column 0 holds the row title and the word "Pin", so the lamps begin in column 1.
        const int column = static_cast<int>(i) + 1;
        grid->addWidget(lamp, row, column, Qt::AlignHCenter);
        grid->addWidget(new QLabel(QString::number(pins.pins[i]), group), row + 1, column, Qt::AlignHCenter);
      }
      // A pin row fills two grid rows, lamps above pin numbers, so the second row of EA25 starts
      // at grid row 2.
      row += 2;
    }
    // The I/O card's connectors (their LEDs and labels) only with the card.
    if (connector.ioCard) group->setEnabled(ioCard);
    layout->addWidget(group);
  }
  auto* clickHint = new QLabel("...auf Ausgang klicken", this);
  clickHint->setObjectName("Label22");
  auto* running = new QLabel(QString::fromUtf8("Test l\u00e4uft"), this);
  running->setObjectName("Label21");
  auto* done = new QPushButton("Fertig", this);
  done->setObjectName("fertigbtn");
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(clickHint);
  layout->addWidget(running);
  layout->addWidget(done, 0, Qt::AlignRight);
}

void RunPinTest(QWidget* owner, bool ioCard) {
  // The parameter dialog was opened at rest: a job started underneath since
  // keeps the pin test (and its window) away.
  if (!PushState(psSpecial)) return;
  gPinTestIoCard = ioCard ? 1 : 0;
  gSpecialRequest = 4;
  // The window lives on the stack, and only its address is registered, so the registration must
  // not outlast this function.
  TSigTestRK window(ioCard, owner);
  QtSpecialWindows().SetPinTestWindow(&window);
  Dialogs().Exec(window);
  // From here on PinTestLed returns its spare LED instead of reaching into a window about to be
  // destroyed.
  QtSpecialWindows().SetPinTestWindow(nullptr);
  StartPinTest();
}
