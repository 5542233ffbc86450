// The command sequence that program state psCommand runs.
#pragma once

#include <cstdint>

// Set before pushing psCommand; 2 is the connect sequence. Defined by the
// command sequencer.
extern int32_t gCommandNumber;
