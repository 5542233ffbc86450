// Controller mode 1, homing and positioning: "$" lines for position moves,
// reference runs, stops, position clearing, signal outputs and spindle
// value.
#pragma once

#include <cstdint>

namespace tvlink {

// Called by the cycle while the controller mode is 1: every queued line,
// then one state step.
void interpret_mode1();
void mode1_enter();
void mode1_leave();
int32_t mode1_state();

}  // namespace tvlink
