// The reference run of the homing mode: "$H" with its axis order, and the
// per-axis steps approach, release and offset move.
#pragma once

#include "base/command_line.h"

namespace tvlink {

// "$H" followed by the axis letters in homing order.
void reference_run_command(const CommandLine& line);
// One step of the run in the states 4..11.
void reference_run_step();

}  // namespace tvlink
