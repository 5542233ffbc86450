// The main window's joystick and its handlers.
#include "modes/joystick/main_joystick.h"

// Keeps one process-wide joystick and the globals its handlers write, which hold the latest input
// between events. Configuring and resetting both reach the joystick through MainJoystick.
uint8_t gJoyButton1 = 0;
uint8_t gJoyButton2 = 0;
int32_t gJoyX = 0;
int32_t gJoyY = 0;

namespace {

void AttachHandlers(TJoystick& joystick) {
  joystick.onButton[0] = [](TJoystick&, bool pushed) { gJoyButton1 = pushed ? 1 : 0; };
  joystick.onButton[1] = [](TJoystick&, bool pushed) { gJoyButton2 = pushed ? 1 : 0; };
  joystick.onJoyMove = [](TJoystick&, int32_t& x, int32_t& y) {
    gJoyX = x;
    gJoyY = y;
  };
}

struct TMainJoystick {
  // Runs once, when MainJoystick is first called, so no caller gets the joystick without its
  // handlers.
  TMainJoystick() { AttachHandlers(joystick); }
  TJoystick joystick;
};

}  // namespace

TJoystick& MainJoystick() {
  static TMainJoystick main;
  return main.joystick;
}

void ConfigureMainJoystick(const TJoystickSetup& setup) {
  TJoystick& joystick = MainJoystick();
  if (setup.port == TGamePort::None) {
    joystick.DeActivate();
    joystick.SetGamePort(TGamePort::None);
    return;
  }
  joystick.SetGamePort(setup.port);
  joystick.SetNotifyRange(setup.notifyRange);
  joystick.SetPollRate(setup.pollRate);
  joystick.Activate();
  // Must follow Activate, or the joystick would not be left inactive.
  joystick.SetActive(false);
  if (!setup.calibrated) return;
  for (int32_t i = 0; i < 6; ++i) joystick.SetValue(i, setup.calibration[i]);
}

void ResetMainJoystick() {
  TJoystick& joystick = MainJoystick();
  joystick.DeActivate();
  joystick.SetDefaults();
  // The handlers write only on events, so old values would otherwise outlast the reset.
  gJoyButton1 = gJoyButton2 = 0;
  gJoyX = gJoyY = 0;
}
