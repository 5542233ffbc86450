// The joystick set-up from the parameters.
#include "core/program/joystick_setup.h"

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/seams/main_view.h"

namespace {


}  // namespace

// Builds the joystick set-up from the parameter table and hands it to the machine modes, enabling
// the joystick controls only when a port was chosen. With JSTCK 0 the defaults come back and no
// other parameter is read; 2 gives port Two, any other value port One.
TJoystickSetup JoystickSetupFromParams() {
  TJoystickSetup setup;
  const int32_t port = Param(param::JSTCK);
  if (port == 0) return setup;
  setup.port = port == 2 ? TGamePort::Two : TGamePort::One;
  setup.notifyRange = Param(param::JSNR);
  setup.pollRate = Param(param::JSPR);
  // Equal JCX and JCY, such as 0 and 0, count as uncalibrated and leave all six numbers 0.
  setup.calibrated = Param(param::JCX) != Param(param::JCY);
  if (setup.calibrated) {
    const int32_t numbers[6] = {param::JCX, param::JCY, param::DPX, param::DPY, param::DNX, param::DNY};
    for (int32_t i = 0; i < 6; ++i) setup.calibration[i] = Param(numbers[i]);
  }
  return setup;
}

void InitJoystick() {
  const TJoystickSetup setup = JoystickSetupFromParams();
  ModeControl().ConfigureJoystick(setup);
  const bool usable = setup.port != TGamePort::None;
  for (const char* name : {"joycal1", "JoystickFahren1", "joystickbtn"}) SetMainEnabled(name, usable);
}
