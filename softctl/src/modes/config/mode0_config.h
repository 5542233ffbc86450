// Controller mode 0, the configuration mode: "#" lines set values and are
// answered by CR, "&" lines read them back in one reply line, anything else
// is refused with error 1. Every queued line is interpreted in the cycle.
#pragma once

#include "base/command_line.h"

namespace tvlink {

void interpret_mode0();
// Forgets a line begun, as every mode does when it is left.
void mode0_leave();

// The two halves of the interpreter: the "#" and the "&" lines.
void run_config_set(const CommandLine& line);
void run_config_readback(const CommandLine& line);

}  // namespace tvlink
