// Collecting command lines from the command ring for the mode interpreters.
#pragma once

#include "base/command_line.h"

namespace tvlink {

using LineInterpreter = void (*)(const CommandLine& line);

// Interprets every complete line waiting in the command ring, each one
// logged first; a partial line stays in the buffer for the next cycle.
void interpret_queued_lines(CommandLine& line, LineInterpreter interpret);

}  // namespace tvlink
