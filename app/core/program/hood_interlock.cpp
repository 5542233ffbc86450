// The protective hood's interlock.
#include "core/program/hood_interlock.h"

#include "core/base/controller_status.h"
#include "core/base/state_stack.h"
#include "core/seams/mode_control.h"

namespace {

constexpr int32_t kMotorTestRequest = 3;

}  // namespace

bool StateStartsMotion(int32_t state) {
  switch (state) {
    // Idle, the command chains (set-up, positions read, outputs), the
    // questions and the machine list move nothing.
    case psIdle: case psFileLoaded: case psCommand: case psQuestion: case psMachineType:
    // These open a window or read the stick; what moves in them later asks
    // on its own: each command of a macro, each jog and point move of the
    // manual mode, each speed of the joystick, the digitizing run. Teach-in
    // jogs through the manual mode.
    case psMacro: case psManual: case psJoystickMove: case psJoystickCalibrate: case psDigitize: case psTeachIn:
      return false;
    // Of the service functions only the motor test moves, at once.
    case psSpecial:
      return gSpecialRequest == kMotorTestRequest;
    // Homing, the position moves, the job and the tool change move from
    // their first step on.
    default:
      return true;
  }
}
