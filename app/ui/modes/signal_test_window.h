// The signal-test window TSignaltestform ("Signaltest"): an LED per input
// and switchable output (AutoLed1..AutoLed28; a click on an output's LED
// switches it), the analog spindle voltage on ScrollBar1 with Label29, and
// "Ende" (BitBtn1), which switches the outputs off and ends the test. Its
// logic is the signal test's (modes/special/special.h).
#pragma once

#include <QDialog>

#include "modes/special/special_windows.h"

class QLabel;
class QScrollBar;
class TAutoLed;

class TSignaltestform final : public QDialog {
 public:
  explicit TSignaltestform(bool analogSpindle);
  TAutoLed& Led(int32_t n) { return *leds_[n]; }
  QLabel* Label29 = nullptr;
  QScrollBar* ScrollBar1 = nullptr;

 protected:
  // Closing the window is "Ende".
  void reject() override { EndClick(); }

 private:
  void EndClick();

  TAutoLed* leds_[kSignalTestLeds + 1] = {};
};
