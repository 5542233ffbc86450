// Controller mode 2, the job mode: its state and resets. Its job-line
// interpreter joins later.
#pragma once

#include <cstdint>

namespace tvlink {

// Takes the commanded step positions from the step output.
void mode2_enter();
// Discards every byte still waiting in the command ring.
void mode2_leave();
int32_t mode2_state();

}  // namespace tvlink
