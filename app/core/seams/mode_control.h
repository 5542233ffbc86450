// What the core and the main window call of the machine modes above them
// (homing, manual jogging, position moves, tool change, digitizing, the
// service tests): what each stops when the protective hood opens, the signal
// test's spindle voltage, the modes' progress windows on the display timer,
// the keypad while a mode runs, the tool a tool change brings, and the
// requests the main window's commands leave for the modes they push.
//
// Seam: called by the dispatcher (core/program/dispatcher: the hood), the
// machine commands (the spindle voltage), the joystick set-up, the display
// timer (core/program/window_timers), the main window's commands and key
// timer (ui/commands) and the macro executor (the change tool, a controller
// error its macro ended on); implemented
// by the machine modes (InstallModes, modes/modes_install.h), which install it
// at start. Until then every call does nothing. Tests install
// TRecordingModeControl (testing/recording_seams.h), which records each call.
#pragma once

#include <cstdint>

enum class TGamePort : int32_t { None, One, Two };

// The joystick's set-up from the parameters (core/program/joystick_setup.h).
struct TJoystickSetup {
  TGamePort port = TGamePort::None;
  int32_t notifyRange = 0;  // JSNR
  int32_t pollRate = 0;     // JSPR
  // JCX, JCY, DPX, DPY, DNX, DNY; passed on only when calibrated (JCX differs from JCY).
  bool calibrated = false;
  int32_t calibration[6] = {};
};

class TModeControl {
 public:
  virtual ~TModeControl() = default;

  // The protective hood opened while the mode runs.
  virtual void AbortHoming() {}
  virtual void StopManualOnHood() {}  // all outputs off, then stop jogging
  virtual void StopMotorTest() {}  // no further test move, the running one stopped
  virtual void StopJoystickOnHood() {}  // "@B" and every speed 0
  virtual void AbortPositionMove() {}
  virtual void AbortToolChange() {}
  virtual void AbortDigitize() {}
  // A macro the state's step ran (a tool change's, a homing's) has ended on
  // a controller error, which is still pending (gControllerError): the state
  // takes it on now, before its next step sends anything: a tool change as
  // the errors of its own lines (its stop, the error shown, its end), a
  // homing ends unreferenced on any error.
  virtual void TakeControllerError(int32_t /*state*/) {}
  // A stop that waits for no reply (the link's loss, the program's end) has
  // switched the spindle and the coolant off, gSpindleOn and gCoolantOn
  // cleared: the manual panel's boxes and the signal test's lamps show them
  // off.
  virtual void ShowOutputsOff() {}
  // Signal test: the spindle voltage in percent; -1 when none is set there.
  virtual int32_t SpindleVoltagePercent() { return -1; }
  // The joystick mode takes a set-up: it activates the device and leaves it
  // inactive until the mode switches it on.
  virtual void ConfigureJoystick(const TJoystickSetup& /*setup*/) {}
  // Display-timer companions: ShowTimerW1 runs the tool change's, ShowTimerW2
  // the others, each showing its window when the mode asked.
  virtual void ShowToolChangeProgress() {}
  virtual void ShowHomingProgress() {}
  virtual void ShowPositionMoveProgress() {}
  virtual void ShowSpecialForms() {}
  virtual void ShowJoystickCalibration() {}
  virtual void ShowJoystickPanel() {}
  // Key timer: the mode that runs reads the keypad's queue itself; each
  // takes at most one key.
  virtual void ManualKeys() {}
  virtual void HomingKeys() {}
  virtual void PositionMoveKeys() {}
  // The tool a running tool change brings or measures (0 none); macro 14
  // shows it when it closes the collet.
  virtual int32_t CurrentChangeTool() { return 0; }
  // Whether the mode of program state `state` may have a motion running in
  // its current sub-step: every sub-step but the few its table names as
  // standing. Asked through MotionMayRun (core/link/link_loss.h); a state no
  // mode answers for counts as moving.
  virtual bool MayMove(int32_t /*state*/) { return true; }
};

// Requests of the main window's commands and keys for the machine modes.
// Soft limits of manual and joystick jogging (MBC after a completed homing).
extern uint8_t gSoftLimitsActive;
// 1: the next homing checks the position instead of homing.
extern int32_t gPositionCheckMode;
// psSpecial: 1 status information, 2 signal test, 3 motor test, 4 pin test.
extern int32_t gSpecialRequest;
// Keypad modifiers: a code below 128 gets 1000 added while alt and 2000 while shift is held.
extern uint8_t gAltHeld;
extern uint8_t gShiftHeld;
// The status information shows more (the About box's hidden switch).
extern uint8_t gExtendedView;

// The installed machine modes, else ones that do nothing.
TModeControl& ModeControl();
// Installs the machine modes (not owned); nullptr restores the do-nothing
// default and clears the requests.
void SetModeControl(TModeControl* control);
