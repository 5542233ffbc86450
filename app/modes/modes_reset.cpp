// The reset of every unit of the machine modes.
#include "modes/modes_reset.h"

#include "modes/digitize/digitize.h"
#include "modes/digitize/digitize_window.h"
#include "modes/homing/homing.h"
#include "modes/joystick/joystick_modes.h"
#include "modes/joystick/joystick_windows.h"
#include "modes/joystick/main_joystick.h"
#include "modes/manual/manual.h"
#include "modes/position/position_move.h"
#include "modes/shared/mode_keys.h"
#include "modes/shared/mode_windows.h"
#include "modes/special/special.h"
#include "modes/special/special_windows.h"
#include "modes/teach_in/teach_in.h"
#include "modes/teach_in/teach_in_window.h"
#include "modes/tool_change/tool_change.h"
#include "modes/tool_change/tool_window.h"

void ResetModesState() {
  SetModeWindows(nullptr);
  RecordingModeWindows().Clear();
  ResetModeKeys();
  ResetHoming();
  ResetManual();
  ResetPositionMove();
  ResetToolChange();
  // Set back here by hand, next to the reset of the tool change.
  gToolWindowShown = 0;
  SetSpecialWindows(nullptr);
  RecordingSpecialWindows().Clear();
  ResetSpecial();
  SetJoystickWindows(nullptr);
  RecordingJoystickWindows().Clear();
  ResetJoystickCalibration();
  ResetJoystickMove();
  ResetMainJoystick();
  SetDigitizeWindow(nullptr);
  RecordingDigitizeWindow().Clear();
  ResetDigitize();
  SetTeachInWindow(nullptr);
  RecordingTeachInWindow().Clear();
  ResetTeachIn();
}
