// Storage of the controller's shared state.
#include "base/controller_state.h"

namespace tvlink {

ControllerState& controller_state() {
  static ControllerState state;
  return state;
}

}  // namespace tvlink
