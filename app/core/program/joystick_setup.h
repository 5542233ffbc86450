// Setting the joystick up from the parameters: the game port, its ranges and
// calibration, and the menu items and button of the joystick functions.
#pragma once

#include <cstdint>

enum class TGamePort : int32_t { None, One, Two };

struct TJoystickSetup {
  TGamePort port = TGamePort::None;
  int32_t notifyRange = 0;  // JSNR
  int32_t pollRate = 0;     // JSPR
  // JCX, JCY, DPX, DPY, DNX, DNY; passed on only when calibrated (JCX differs from JCY).
  bool calibrated = false;
  int32_t calibration[6] = {};
};

// The set-up that the parameters JSTCK, JSNR, JSPR and the calibration values ask for.
TJoystickSetup JoystickSetupFromParams();

// The joystick component: takes a set-up, activates the device and leaves it
// inactive until the joystick mode switches it on. Installed by the joystick
// subsystem; without one the set-up goes nowhere.
extern void (*gConfigureJoystick)(const TJoystickSetup& setup);

// Sets the joystick up and enables joycal1, JoystickFahren1 and joystickbtn
// when a game port is chosen, else disables them. Called at start and after
// the joystick settings changed.
void InitJoystick();
