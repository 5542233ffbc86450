// Starting and stopping the real-time module (base/rt_module.h) around the
// controller: the blocks it creates are attached to the step ring, or
// zero-filled fallback blocks when it fails.
#pragma once

namespace tvlink {

// Starts the module once per start-up. A failure is logged, raises controller
// error 18 and leaves zero-filled blocks that no callback runs on.
void rt_module_open();
// Empties the step ring, writes the output bytes to their ports and stops
// the module.
void rt_module_close();

}  // namespace tvlink
