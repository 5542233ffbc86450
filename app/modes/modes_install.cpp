// The machine modes joined to the core: their state steps and the mode control.
#include "modes/modes_install.h"

#include "core/base/state_stack.h"
#include "core/program/dispatcher.h"
#include "core/seams/mode_control.h"
#include "modes/digitize/digitize.h"
#include "modes/digitize/digitize_state.h"
#include "modes/homing/homing.h"
#include "modes/homing/homing_steps.h"
#include "modes/joystick/joystick_modes.h"
#include "modes/joystick/main_joystick.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/manual_mode.h"
#include "modes/position/position_move.h"
#include "modes/position/position_steps.h"
#include "modes/special/special.h"
#include "modes/special/special_steps.h"
#include "modes/teach_in/teach_in.h"
#include "modes/tool_change/tool_change.h"
#include "modes/tool_change/tool_change_steps.h"

namespace {

// The machine modes that move the machine, each with its sub-step machinery:
// its standing table answers whether a motion may run. The joystick's
// calibration and the teach-in move nothing themselves (they are standing
// program states, core/link/link_loss.h).
constexpr TModeTable kModeTables[] = {
    {psHoming, HomingSteps},         {psManual, ManualSteps},          {psPositionMove, PositionMoveSteps},
    {psToolChange, ToolChangeSteps}, {psSpecial, SpecialSteps},        {psJoystickMove, JoystickMoveSteps},
    {psDigitize, DigitizeSteps},
};

// Passes the core's calls on to the modes. The leading :: is needed where a member has the same
// name as the free function: without it the member would call itself without end.
class TMachineModes final : public TModeControl {
 public:
  void AbortHoming() override { ::AbortHoming(); }
  void StopManualOnHood() override { ::StopManualOnHood(); }
  void AbortPositionMove() override { ::AbortPositionMove(); }
  void AbortToolChange() override { ::AbortToolChange(); }
  void AbortDigitize() override { ::AbortDigitize(); }
  // Only homing and the tool change take the error here; for any other state the call does
  // nothing.
  void TakeControllerError(int32_t state) override {
    if (state == psHoming) TakeHomingMacroControllerError();
    if (state == psToolChange) TakeToolChangeControllerError();
  }
  void ShowOutputsOff() override {
    ShowManualOutputsOff();
    ShowSignalTestOutputsOff();
  }
  void ShowToolChangeProgress() override { ::ShowToolChangeProgress(); }
  void ShowHomingProgress() override { ::ShowHomingProgress(); }
  void ShowPositionMoveProgress() override { ::ShowPositionMoveProgress(); }
  void ManualKeys() override { ::ManualKeys(); }
  void HomingKeys() override { ::HomingKeys(); }
  void PositionMoveKeys() override { ::PositionMoveKeys(); }
  int32_t CurrentChangeTool() override { return ::CurrentChangeTool(); }
  void StopMotorTest() override { ::StopMotorTestOnHood(); }
  void StopJoystickOnHood() override { ::StopJoystickOnHood(); }
  int32_t SpindleVoltagePercent() override { return GetSpindleVoltagePercent(); }
  void ConfigureJoystick(const TJoystickSetup& setup) override { ConfigureMainJoystick(setup); }
  void ShowSpecialForms() override { ::ShowSpecialForms(); }
  void ShowJoystickCalibration() override { ::ShowJoystickCalibration(); }
  void ShowJoystickPanel() override { ::ShowJoystickPanel(); }
  // Finds the row of the state and asks its sub-step machinery at the moment of the call, so the
  // answer follows the mode's present condition. The joystick calibration and the teach-in have no
  // row, so for them the answer is true.
  bool MayMove(int32_t state) override {
    for (const TModeTable& table : kModeTables) {
      if (table.state == state) return table.steps().MayMove();
    }
    return true;  // a state no mode answers for
  }
};

}  // namespace

// Joins each mode's step to its program state, then hands over the mode control. A new machine
// mode needs its step registered here, and a row in kModeTables as well if it moves the machine;
// without the row MayMove would answer true for it at all times.
void InstallModes() {
  RegisterStateStep(psHoming, HomingStep);
  RegisterStateStep(psManual, ManualStep);
  RegisterStateStep(psPositionMove, PositionMoveStep);
  RegisterStateStep(psToolChange, ToolChangeStep);
  RegisterStateStep(psSpecial, SpecialStep);
  RegisterStateStep(psJoystickCalibrate, JoystickCalibrateStep);
  RegisterStateStep(psJoystickMove, JoystickMoveStep);
  RegisterStateStep(psDigitize, DigitizeStep);
  RegisterStateStep(psTeachIn, TeachInStep);
  // Static because SetModeControl is given its address, which must stay valid after this function
  // returns. A repeated call passes the same object again.
  static TMachineModes modes;
  SetModeControl(&modes);
}

// The span only views the constant table, which lives as long as the program, so callers may keep
// it.
std::span<const TModeTable> ModeTables() { return kModeTables; }
