// JoystickCalibrateStep: the calibration of the joystick, program state
// psJoystickCalibrate. The operator brings the stick to the centre, the upper
// left and the lower right corner and the centre again, pushing a button at
// each; a corner counts only when both coordinates differ from the points
// before, so a stick that did not move is asked for again.
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/commands/param_sync.h"
#include "core/params/param_change_log.h"
#include "modes/joystick/joystick_modes.h"
#include "modes/joystick/joystick_windows.h"
#include "modes/joystick/main_joystick.h"

int32_t gJoystickCalibrateStep = 0;

namespace {

constexpr int32_t kCalibrationParams[6] = {param::JCX, param::JCY, param::DPX, param::DPY, param::DNX, param::DNY};
// Waits for the window to close.
constexpr int32_t kComplete = 90;

struct TPoint {
  int32_t x = 0;
  int32_t y = 0;
};

struct TCalibration {
  uint8_t show = 0;  // ShowJoystickCalibration shall show the window
  TPoint p1, p2, p3;
};
TCalibration gCalibration;

bool Pushed() { return gJoyButton1 == 1 || gJoyButton2 == 1; }
bool Released() { return gJoyButton1 == 0 && gJoyButton2 == 0; }
TPoint Stick() { return {gJoyX, gJoyY}; }

bool SharesACoordinate(const TPoint& stick, const TPoint& a, const TPoint& b) {
  return stick.x == a.x || stick.x == b.x || stick.y == a.y || stick.y == b.y;
}

void GoTo(int32_t subStep) { gJoystickCalibrateStep = subStep; }

// On release, the next instruction is enabled.
void EnableOnRelease(int32_t instruction, int32_t next) {
  if (!Released()) return;
  JoystickWindows().EnableCalibrationStep(instruction);
  GoTo(next);
}

// Sub-steps 13, 15 and 17, when pushed: a position sharing a coordinate with
// one of the earlier points is asked for again (back to the wait for the
// release); otherwise it is kept and calibrates the joystick.
void TakePoint(const TPoint& earlier, const TPoint& other, TPoint* kept, void (TJoystick::*calibrate)(),
               int32_t subStep) {
  if (!Pushed()) return;
  const TPoint stick = Stick();
  if (SharesACoordinate(stick, earlier, other)) {
    GoTo(subStep - 1);
    return;
  }
  if (kept != nullptr) *kept = stick;
  (MainJoystick().*calibrate)();
  GoTo(subStep + 1);
}

void StoreCalibration() {
  TJoystick& joystick = MainJoystick();
  for (int32_t i = 0; i < 6; ++i) {
    TParamEntry& entry = gParamTable[kCalibrationParams[i]];
    entry.value = entry.dialogValue = joystick.GetValue(i);
    LogParamChange(kCalibrationParams[i], 0, entry.value);
  }
  gParamsToSync = 1;
}

}  // namespace

void JoystickCalibrateStep() {
  TJoystick& joystick = MainJoystick();
  switch (gJoystickCalibrateStep) {
    case 0:
      JoystickWindows().CreateCalibration();
      gCalibration = TCalibration{};
      gCalibration.show = 1;
      joystick.SetActive(true);
      GoTo(10);
      return;
    case 10:
      if (!gCalibration.show) GoTo(11);
      return;
    case 11:
      if (!Pushed()) return;
      gCalibration.p1 = Stick();
      joystick.CalibrateCenter();
      GoTo(12);
      return;
    case 12:
      EnableOnRelease(2, 13);
      return;
    case 13:
      TakePoint(gCalibration.p1, gCalibration.p1, &gCalibration.p2, &TJoystick::CalibrateUpLeft, 13);
      return;
    case 14:
      EnableOnRelease(3, 15);
      return;
    case 15:
      TakePoint(gCalibration.p1, gCalibration.p2, &gCalibration.p3, &TJoystick::CalibrateDownRight, 15);
      return;
    case 16:
      EnableOnRelease(4, 17);
      return;
    case 17:
      TakePoint(gCalibration.p3, gCalibration.p2, nullptr, &TJoystick::CalibrateCenter, 17);
      return;
    case 18:
      if (Released()) GoTo(19);
      return;
    case 19:
      JoystickWindows().CalibrationComplete();
      StoreCalibration();
      joystick.SetActive(false);
      GoTo(kComplete);
      return;
    default:
      return;
  }
}

// Closing the window ends the calibration in every sub-step; values measured
// so far stay in the joystick, the parameters only change at sub-step 19.
void ShowJoystickCalibration() {
  if (!gCalibration.show) return;
  gCalibration.show = 0;
  JoystickWindows().ShowCalibration();
  gJoystickCalibrateStep = 0;
  if (gProgramState == psJoystickCalibrate) StateStackOp(soPop);
  MainJoystick().SetActive(false);
}

void ResetJoystickCalibration() {
  gJoystickCalibrateStep = 0;
  gCalibration = TCalibration{};
}
