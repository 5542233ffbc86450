// JoystickMoveStep: jogging with the joystick, program state psJoystickMove.
// In controller mode 4 each pass sends the X and Y speeds, or with button 1
// held the Z speed from the Y deflection, only when the deflection changed,
// and reads the positions back for the panel. With the stick centred, short
// pushes of button 2 step through the store modes and button 2 held with
// button 1 stores the position. Offline the panel simulates the motion.
#include <cstdlib>
#include <string>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/motion_stop.h"
#include "core/link/offline_gate.h"
#include "core/link/serial_link.h"
#include "core/params/param_files.h"
#include "core/params/units.h"
#include "core/program/hood_interlock.h"
#include "core/seams/ui_texts.h"
#include "job/load/job_loader.h"
#include "job/runner/job_terms.h"
#include "job/runner/send_and_wait.h"
#include "modes/joystick/joystick_modes.h"
#include "modes/joystick/joystick_windows.h"
#include "modes/joystick/main_joystick.h"
#include "modes/shared/mode_steps.h"

int32_t gJoystickMoveStep = 0;

namespace {

constexpr int32_t kOfflineLoop = 30;
constexpr int32_t kHoodStop = 22;
constexpr int32_t kStop = 23;
constexpr int32_t kStopReply = 24;
// Sub-steps 28 and 29: the wait for standstill after a stop.
constexpr int32_t kStandstillPoll = 28;
// Store modes 0..6, their texts in UI text table 6 from entry 38; "Position
// gesichert" after a store.
constexpr int32_t kModeTextTable = 6;
constexpr int32_t kFirstModeText = 38;
constexpr int32_t kStoredText = 45;
constexpr int32_t kMoveOnlyMode = 6;
constexpr int32_t kParkMode = 5;
// Offline, each pass moves the shown position by this many micrometres per unit of deflection.
constexpr int32_t kSimulatedStep_um = 9;

struct TJogging {
  uint8_t show = 0;  // ShowJoystickPanel shall show the panel
  int32_t lastX = 0;
  int32_t lastY = 0;
  int32_t lastZ = 0;
  int32_t sentSpeeds[3] = {};  // X, Y, Z as last sent; 0 again after a stop
};
TJogging gJog;
// Kept from one use of the panel to the next.
int32_t gStoreMode = kMoveOnlyMode;

bool SpeedSet() { return gJog.sentSpeeds[0] != 0 || gJog.sentSpeeds[1] != 0 || gJog.sentSpeeds[2] != 0; }
void ForgetSpeeds() {
  for (int32_t& speed : gJog.sentSpeeds) speed = 0;
}

// Before the first speed line (the start, the controller's mode, the panel
// coming up) no speed is set; offline the panel only simulates.
constexpr TSubStepRange kStanding[] = {{0, 2}, {6, 6}, {kOfflineLoop, 35}};
// The stop's wait for standstill.
constexpr TStandstillWait kWaits[] = {{kStandstillPoll, kStandstillPoll + 1, true}};
TModeSteps gSteps(gJoystickMoveStep, kOfflineLoop, kStanding, TMotionStopLines::ZeroSpeeds, kWaits);

TJoystickWindows& Panel() { return JoystickWindows(); }

void ShowModeText() { Panel().SetPanelModeText(UiText(kModeTextTable, kFirstModeText + gStoreMode)); }

// ShowJoystickPosition: the machine and the workpiece position of axis 0..2.
void ShowJoystickPosition(int32_t axis) {
  static constexpr int32_t kZeroPoints[3] = {param::UX, param::UY, param::UZ};
  const double machine = LengthToDisplay(gMachinePos[axis] / 1000.0);
  const double workpiece = LengthToDisplay((int64_t{gMachinePos[axis]} - Param(kZeroPoints[axis])) / 1000.0);
  Panel().SetPanelPosition(axis, Format("%6.3f", machine), Format("%6.3f", workpiece));
}

void ShowAllPositions() {
  for (int32_t axis = 0; axis < 3; ++axis) ShowJoystickPosition(axis);
}

bool InDeadZone(int32_t deflection) { return std::abs(int64_t{deflection}) <= Param(param::JSMIN); }
bool Centred() { return InDeadZone(gJoyX) && InDeadZone(gJoyY); }

void SetPosition(int32_t number, int32_t axis) {
  TParamEntry& entry = gParamTable[number];
  entry.value = entry.dialogValue = gMachinePos[axis];
}

// Written directly, without a change-log entry.
void StorePosition() {
  switch (gStoreMode) {
    case 0: SetPosition(param::UX, 0); SetPosition(param::UY, 1); SetPosition(param::UZ, 2); break;
    case 1: SetPosition(param::UX, 0); SetPosition(param::UY, 1); break;
    case 2: SetPosition(param::UX, 0); break;
    case 3: SetPosition(param::UY, 1); break;
    case 4: SetPosition(param::UZ, 2); break;
    case kParkMode: SetPosition(param::PX, 0); SetPosition(param::PY, 1); SetPosition(param::PZ, 2); break;
    default: return;
  }
  if (gStoreMode < kParkMode) gPositionChanged = 1;
}

// Sub-steps 20/21 and offline 34/35: button 2 released steps the mode,
// button 1 pushed with it stores; back to `loop`.
void StoreOrStepMode(int32_t loop, int32_t stored) {
  if (gJoyButton2 == 0) {
    gStoreMode = gStoreMode == 0 ? kMoveOnlyMode : gStoreMode - 1;
    ShowModeText();
    gSteps.GoTo(loop);
    return;
  }
  if (gJoyButton1 != 1) return;
  StorePosition();
  ShowAllPositions();
  Panel().SetPanelModeText(UiText(kModeTextTable, kStoredText));
  gSteps.GoTo(stored);
}

void BackToMoveOnlyOnRelease(int32_t loop) {
  if (gJoyButton1 != 0 || gJoyButton2 != 0) return;
  gStoreMode = kMoveOnlyMode;
  ShowModeText();
  gSteps.GoTo(loop);
}

// The speed line of an axis when its deflection changed since it was handled.
// While the hood is open the stick sets no speed: a speed jog runs until the
// next line says otherwise, so not even a slow one starts; only a speed
// still standing is set to 0.
void SendSpeedIfChanged(char axis, int32_t deflection, int32_t& last, int32_t speedParam) {
  int32_t& sent = gJog.sentSpeeds[axis - 'X'];
  const bool held = !HoodAllows();
  if (deflection != last && !(held && sent == 0)) {
    const int32_t speed = held ? 0 : JoystickSpeed(deflection, Param(speedParam));
    gSteps.ClearAndSend(Format("!%c%d\r", axis, speed));
    sent = speed;
    if (speed != 0) Panel().SetPanelMoving(true);
  }
  last = deflection;
}

void ClearAndSendPositionQuery(const char* line) {
  gPositionArrived = 0;
  gSteps.ClearAndSend(line);
}

// The machine stands after a stop: its positions are read (25 to 27).
void QueryPositionsAfterStop() {
  ClearAndSendPositionQuery("@PX\r");
  gSteps.GoTo(25);
}

void ChooseXYOrZ(int32_t xy, int32_t z, int32_t store, bool zMode) {
  int32_t next = zMode ? z : xy;
  if (Centred()) {
    Panel().SetPanelMoving(false);
    if (gJoyButton2 == 1) next = store;
  }
  gSteps.GoTo(next);
}

void SimulateMove(int32_t axis, int32_t deflection) {
  if (!InDeadZone(deflection)) {
    gMachinePos[axis] = Saturate32(int64_t{gMachinePos[axis]} + int64_t{kSimulatedStep_um} * deflection);
  }
  ShowJoystickPosition(axis);
}

void RunOfflineStep(int32_t subStep) {
  switch (subStep) {
    case kOfflineLoop:
      ChooseXYOrZ(31, 33, 34, gJoyButton1 == 1);
      return;
    case 31:
    case 32:
      SimulateMove(subStep - 31, subStep == 31 ? gJoyX : gJoyY);
      gSteps.GoTo(subStep == 31 ? 32 : kOfflineLoop);
      return;
    case 33:
      if (InDeadZone(gJoyY) && gJoyButton1 == 0) gSteps.GoTo(kOfflineLoop);
      SimulateMove(2, gJoyY);
      return;
    case 34:
      StoreOrStepMode(kOfflineLoop, 35);
      return;
    case 35:
      BackToMoveOnlyOnRelease(kOfflineLoop);
      return;
    default:
      return;
  }
}

void RunOnlineStep(int32_t subStep) {
  switch (subStep) {
    case 1:
      gSteps.ClearAndSend("@M4\r");
      gSteps.GoTo(2);
      return;
    case 2:
      if (!gSteps.AwaitReply()) return;
      gSteps.ClearAndSend("!G99\r");
      gSteps.GoTo(6);
      return;
    case 6:
      if (!gSteps.AwaitReply() || gJog.show) return;
      gJog.lastX = gJoyX;
      gJog.lastY = gJog.lastZ = gJoyY;
      gSteps.GoTo(5);
      return;
    case 5:
      ChooseXYOrZ(10, 15, 20, (gJoyButton1 == 1 || gJog.lastZ != 0) && gJog.lastX == 0 && gJog.lastY == 0);
      return;
    case 10:
      if (!gSteps.AwaitReply()) return;
      SendSpeedIfChanged('X', gJoyX, gJog.lastX, param::GM1X);
      gSteps.GoTo(11);
      return;
    case 11:
      if (!gSteps.AwaitReply()) return;
      SendSpeedIfChanged('Y', gJoyY, gJog.lastY, param::GM1Y);
      gSteps.GoTo(12);
      return;
    case 12:
      if (!gSteps.AwaitReply()) return;
      ClearAndSendPositionQuery("@PX\r");
      gSteps.GoTo(13);
      return;
    case 15:
      if (!gSteps.AwaitReply()) return;
      SendSpeedIfChanged('Z', gJoyY, gJog.lastZ, param::GM1Z);
      gSteps.GoTo(16);
      return;
    case 16:
      ClearAndSendPositionQuery("@PZ\r");
      gSteps.GoTo(17);
      return;
    case 13:
      if (!gSteps.AwaitShownPosition()) return;
      ShowJoystickPosition(0);
      ClearAndSendPositionQuery("@PY\r");
      gSteps.GoTo(14);
      return;
    case 14:
    case 17:
      if (!gSteps.AwaitShownPosition()) return;
      ShowJoystickPosition(subStep == 14 ? 1 : 2);
      gSteps.GoTo(5);
      return;
    case 25:
    case 26:
      if (!gSteps.AwaitShownPosition()) return;
      ShowJoystickPosition(subStep - 25);
      ClearAndSendPositionQuery(subStep == 25 ? "@PY\r" : "@PZ\r");
      gSteps.GoTo(subStep + 1);
      return;
    case 27:
      if (!gSteps.AwaitShownPosition()) return;
      ShowJoystickPosition(2);
      // The reply flag stays: the pass that follows waits on it, and no
      // further reply would come to clear that wait.
      gPositionArrived = 0;
      gSteps.GoTo(5);
      return;
    case 20:
      StoreOrStepMode(5, 21);
      return;
    case 21:
      BackToMoveOnlyOnRelease(5);
      return;
    // The hood: the stop and every speed 0 at once; the stick has to move
    // again before a speed goes out.
    case kHoodStop:
      gEvMoveDone = gReplyArrived = 0;
      gSteps.Watchdog(0);
      StopWhateverMoves(TMotionStopLines::ZeroSpeeds);
      gSteps.StopSent(kWaits[0]);
      ForgetSpeeds();
      gSteps.GoTo(kStopReply);
      return;
    case kStop:
      gSteps.ClearAndSend("@B\r");
      gSteps.StopSent(kWaits[0]);
      ForgetSpeeds();
      gSteps.GoTo(kStopReply);
      return;
    // The end of the move after a stop: its move-done event, or else, once
    // the stop is acknowledged, "@X" until the machine stands. Each reply
    // waits under the watchdog: one that never comes stops the machine once
    // more and leaves the jog to the offline loop.
    case kStopReply:
      if (gEvMoveDone || gSteps.StopGivenUp()) {
        QueryPositionsAfterStop();
      } else if (gSteps.AwaitReply()) {
        gSteps.ClearAndSend("@X\r");
        gSteps.GoTo(kStandstillPoll + 1);
      }
      return;
    case kStandstillPoll:
    case kStandstillPoll + 1:
      // A stop given up (TOB, or a Stop asked for again) reads the positions
      // where the machine got to as well; it counts as unreferenced.
      if (gEvMoveDone || gSteps.AwaitStandstill(kStandstillPoll, kStandstillPoll + 1) != TStandstill::Waiting) {
        QueryPositionsAfterStop();
      }
      return;
    default:
      return;
  }
}

void Start() {
  gSteps.Watchdog(0);
  ForgetSpeeds();
  Panel().CreatePanel();
  ShowModeText();
  MainJoystick().SetActive(true);
  ShowAllPositions();
  gReplyArrived = gEvHomingDone = 0;
  gJog.show = 1;
  Panel().SetPanelMoving(false);
  gSteps.GoTo(gOffline ? kOfflineLoop : 1);
}

// The controller ended the jog at a limit switch: the machine is no longer referenced.
bool IsLimitSwitchError(int32_t error) { return (error >= 32 && error <= 39) || error == 62; }

void TakeControllerError() {
  const int32_t error = gControllerError;
  gControllerError = 0;
  if (!IsLimitSwitchError(error)) {
    // A box that holds the tick with a speed set stops the jog first, every
    // speed 0 (StopUnderHeldTick); the stick has to move again.
    ShowError(kControllerErrorBase + error, 0, nullptr);
    return;
  }
  SendCommand(Link(), "@S\r");
  ShowError(kControllerErrorBase + error, 0, nullptr);
  gJoystickMoveStep = 0;
  if (gProgramState == psJoystickMove) StateStackOp(soPop);
  gMachineReferenced = 0;
  if (gJog.show) {
    // The panel was never shown: the companion will not come round for it.
    gJog.show = 0;
    SendCommand(Link(), "@M1\r");
    Panel().FreePanel();
    MainJoystick().SetActive(false);
    return;
  }
  Panel().ClosePanel();
}

}  // namespace

void JoystickMoveStep() {
  const int32_t subStep = gJoystickMoveStep;
  if (subStep == 0) {
    Start();
  } else if (subStep >= kOfflineLoop) {
    RunOfflineStep(subStep);
  } else {
    RunOnlineStep(subStep);
  }
  if (gControllerError != 0) TakeControllerError();
}

void ShowJoystickPanel() {
  if (!gJog.show || gControllerError != 0) return;
  gJog.show = 0;
  Panel().ShowPanel();
  SendCommand(Link(), "@M1\r");
  Panel().FreePanel();
  gJoystickMoveStep = 0;
  // A limit switch may have ended the state while the panel was open.
  if (gProgramState == psJoystickMove) StateStackOp(soPop);
  MainJoystick().SetActive(false);
  if (gLargeFileLevel == 0) gRedrawPreview = 1;
}

void StopJoystickMove() {
  if (gOffline) {
    // The link went offline under a jog: zero speeds as far as the port lets them out.
    gSteps.StopIfMoving();
    gJoystickMoveStep = kOfflineLoop;
    return;
  }
  // Asked for again while the stop waits: the wait is given up, not started over.
  if (gSteps.StopAgain()) return;
  gJoystickMoveStep = kStop;
}

TModeSteps& JoystickMoveSteps() { return gSteps; }

void JoystickMoveWatchdog(int32_t timeout_ms) { gSteps.Watchdog(timeout_ms); }

void StopJoystickOnHood() {
  const int32_t subStep = gJoystickMoveStep;
  if (subStep == 0 || subStep >= kOfflineLoop) return;
  if (ActivityEndsWithoutMoves()) {
    // A reconnect: the connect stopped the machine and left the controller
    // in its mode 0, where the zero speeds are refused. The jog sets the
    // speed mode up again and sends nothing until the stick moves.
    ForgetSpeeds();
    gSteps.GoTo(1);
    return;
  }
  if (gOffline) {
    StopJoystickMove();
  } else if (gSteps.StopAgain()) {
    // The stop waits for standstill: the hood's stop gives that wait up.
  } else if (SpeedSet()) {
    gJoystickMoveStep = kHoodStop;
  }
}


int32_t JoystickSpeed(int32_t deflection, int32_t full_speed) {
  const int64_t deadZone = Param(param::JSMIN);
  const int64_t fullScale = Param(param::JSNR);
  const int64_t d = deflection;
  if (d >= -deadZone && d <= deadZone) return 0;
  if (fullScale <= deadZone) return Saturate32(d > 0 ? full_speed : -int64_t{full_speed});
  const int64_t beyond = d > deadZone ? d - deadZone : d + deadZone;
  return Saturate32(beyond * full_speed / (fullScale - deadZone));
}

void ResetJoystickMove() {
  gJoystickMoveStep = 0;
  gJog = TJogging{};
  gStoreMode = kMoveOnlyMode;
  gSteps.Reset();
}
