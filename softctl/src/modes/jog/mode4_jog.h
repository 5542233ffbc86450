// Controller mode 4, the jog mode: "!" lines set per-axis velocities and the
// axes move continuously, one second's travel per jog move, until a stop.
#pragma once

#include <cstdint>

namespace tvlink {

// Called by the cycle while the controller mode is 4: every queued line,
// then one state step.
void interpret_mode4();
void mode4_enter();
// Also sets the four jog values to 0.
void mode4_leave();
int32_t mode4_state();

}  // namespace tvlink
