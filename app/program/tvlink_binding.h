// The program's binding of the software controller library's exports.
#pragma once

// Binds the library unless the environment variable TORVIK_LINK is "COM",
// which makes the program talk to a controller on a COM port instead.
void BindLinkedTvLink();
