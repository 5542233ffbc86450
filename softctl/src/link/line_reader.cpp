// The line reader of the configuration, homing and jog modes.
#include "link/line_reader.h"

#include "base/controller_display.h"
#include "link/host_link.h"

namespace tvlink {

void interpret_queued_lines(CommandLine& line, LineInterpreter interpret) {
  while (command_ring_avail()) {
    if (!line.take(command_ring_get())) continue;
    log_line(line.view());
    interpret(line);
    line.clear();
  }
}

}  // namespace tvlink
