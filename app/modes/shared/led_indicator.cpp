// The recording LED.
#include "modes/shared/led_indicator.h"

void TRecordingLed::ChangeValue(bool on) {
  if (on == value_) return;
  value_ = on;
  ++changes_;
}
