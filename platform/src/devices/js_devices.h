// The Linux joystick devices (/dev/input/js*) as the joystick service.
#pragma once

#include "platform/joystick.h"

namespace platform {

// The one instance the service falls back to.
JoystickService& JoystickDevices();

}  // namespace platform
