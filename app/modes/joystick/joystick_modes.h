// The joystick modes: psJoystickCalibrate leads the operator through four
// positions of the stick and stores the joystick's six calibration values in
// the parameters; psJoystickMove jogs the machine with the stick in controller
// mode 4 ("!X", "!Y", "!Z" speeds; Z while button 1 is held) and stores the
// position as a zero point or the park position with button 2. Both read the
// stick through the main window's handlers (main_joystick.h) and show their
// window through a display-timer companion. Positions are micrometres,
// speeds micrometres per second.
#pragma once

#include <cstdint>

#include "modes/shared/mode_steps.h"

// Current sub-steps; 0 when the mode does not run.
extern int32_t gJoystickCalibrateStep;
extern int32_t gJoystickMoveStep;

// The steps of psJoystickCalibrate and psJoystickMove.
void JoystickCalibrateStep();
void JoystickMoveStep();
// Display-timer companions (ShowTimerW2): each shows its mode's window when
// the step asked, and ends the mode when the window closes.
void ShowJoystickCalibration();
void ShowJoystickPanel();

// The panel's Stop: the machine stops (offline: back to the simulation,
// after the best-effort stop of a jog the lost link left running).
void StopJoystickMove();
// The protective hood opened: while a speed is set, "@B" and every speed 0;
// while that stop waits for standstill, the wait is given up.
void StopJoystickOnHood();
// The jog's sub-step machinery: a speed may be set in the controller in
// every sub-step but the start, the panel coming up and the offline loop.
TModeSteps& JoystickMoveSteps();
// Time-out in ms: a sub-step unchanged for longer (strictly) gives error 100
// and the offline loop; 0 re-arms.
void JoystickMoveWatchdog(int32_t timeout_ms);
// Jog speed of a deflection: 0 within the dead zone JSMIN, full_speed at the
// full-scale deflection JSNR, in between in proportion; with no room between
// the two, full speed outside the dead zone.
int32_t JoystickSpeed(int32_t deflection, int32_t full_speed);

// The mode not running (jogging: the store mode back to 6); for tests and start.
void ResetJoystickCalibration();
void ResetJoystickMove();
