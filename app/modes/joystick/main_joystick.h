// The main window's joystick `Joystick` and its handlers JoystickButton1,
// JoystickButton2 and JoystickJoyMove, which keep the last button states and
// deflection for the joystick modes.
#pragma once

#include <cstdint>

#include "core/seams/mode_control.h"
#include "modes/joystick/joystick_component.h"

// 1 while the button is pushed.
extern uint8_t gJoyButton1;
extern uint8_t gJoyButton2;
// The calibrated deflection: X grows to the right, Y upwards.
extern int32_t gJoyX;
extern int32_t gJoyY;

// The one joystick, its handlers attached.
TJoystick& MainJoystick();
// InitJoystick's part: the game port, notify range and poll rate from the
// set-up; the joystick activated and then marked inactive until a joystick
// mode switches it on; the calibration values when there are some.
void ConfigureMainJoystick(const TJoystickSetup& setup);

// The component back to its defaults and inactive, the handlers' values 0.
void ResetMainJoystick();
