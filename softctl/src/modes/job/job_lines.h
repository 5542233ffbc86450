// The job mode's command lines: moves, arcs, speed rows, spindle, outputs,
// waits, signal bits, mode flags and command-counter marks. An accepted line
// gets no reply; a refused one the controller error.
#pragma once

#include "base/command_line.h"

namespace tvlink {

// Interprets one complete line (its text without the CR).
void interpret_job_line(const CommandLine& line);

}  // namespace tvlink
