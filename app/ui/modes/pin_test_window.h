// The pin-test window TSigTestRK ("Signale testen") of the parameter
// dialog: an LED per input and output pin of the connectors LPT25 and, with
// the I/O card, EA25 and EA15; a click on an output's LED switches it, and
// "Fertig" (fertigbtn) ends the test. Its logic is the pin test's
// (modes/special/special.h).
#pragma once

#include <QDialog>

#include "modes/special/special_windows.h"

class TAutoLed;

class TSigTestRK final : public QDialog {
 public:
  // Without the I/O card the EA25 and EA15 LEDs and their labels are disabled.
  TSigTestRK(bool ioCard, QWidget* owner);
  TAutoLed& Led(int32_t n) { return *leds_[n]; }

 private:
  TAutoLed* leds_[kPinTestLeds + 1] = {};
};

// The button "Signale testen" of the parameter dialog (EATestBtnClick): the
// pin test runs while the window is open; ioCard is the dialog's I/O-card option.
void RunPinTest(QWidget* owner, bool ioCard);
