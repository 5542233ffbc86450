// Setting the joystick up from the parameters: the game port, its ranges and
// calibration, and the menu items and button of the joystick functions.
#pragma once

#include "core/seams/mode_control.h"

// The set-up that the parameters JSTCK, JSNR, JSPR and the calibration values ask for.
TJoystickSetup JoystickSetupFromParams();

// Hands the set-up to the joystick mode (TModeControl) and enables joycal1, JoystickFahren1 and joystickbtn
// when a game port is chosen, else disables them. Called at start and after
// the joystick settings changed.
void InitJoystick();
