// Storage of the controller's shared state.
#include "base/controller_state.h"

namespace tvlink {

ControllerState& controller_state() {
  static ControllerState state;
  return state;
}

void reset_controller_state() { controller_state() = ControllerState{}; }

int32_t& spindle_override() {
  static int32_t override = 0;
  return override;
}

}  // namespace tvlink
