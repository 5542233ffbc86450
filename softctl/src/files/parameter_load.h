// Loading and applying the controller set-up at start-up, and the option
// flags derived from it.
#pragma once

#include <string>

namespace tvlink {

// The built-in set-up: speed rows, axes, homing settings, ramp shape 4, the
// ramp tables dropped and the per-axis copies of the common ramp values;
// the named parameters keep their values.
void reset_parameter_defaults();
// Spindle output, backlash and drive-fault watch from the set-up.
void derive_option_flags();
// Recomputes the derived values and resets the controller: mode 0, counter
// and positions 0, all outputs off, time base cleared.
void apply_parameters();
// Where TVLINK.SYS, TVLINK2.SYS or RAMPE.DAT is there but no file the
// library can read (a link, a folder, a FIFO, a device, a way out of the
// Windows root, a file it may not open): the German message that names it
// and what lies there; else empty.
std::string refused_parameter_files(const std::string& folder);
// The whole load of the start-up from the library's folder: the built-in
// set-up, the checked parameter file, RAMPE.DAT, with its two waits of 200 ms.
// False, with nothing read, recovered or written, where a file is refused
// (refused_parameter_files): the log window and standard error say so, and
// the controller must not run on the built-in set-up.
bool load_parameters();

}  // namespace tvlink
