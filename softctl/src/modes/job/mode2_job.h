// Controller mode 2, the job mode: reads one job line per cycle while idle
// or draining, and feeds the moves and arc segments it received to the
// planners one state step per cycle.
#pragma once

#include <cstdint>

namespace tvlink {

// Called by the cycle while the controller mode is 2.
void interpret_mode2();
// Takes the commanded step positions from the step output.
void mode2_enter();
// Discards every byte still waiting in the command ring.
void mode2_leave();
int32_t mode2_state();

}  // namespace tvlink
