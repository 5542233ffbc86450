// Controller mode 4, the jog mode: its state and resets. Its "!" line
// interpreter joins later.
#pragma once

#include <cstdint>

namespace tvlink {

void mode4_enter();
// Also sets the four jog values to 0.
void mode4_leave();
int32_t mode4_state();

}  // namespace tvlink
