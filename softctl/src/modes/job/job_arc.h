// The arc line of the job mode: its centre, plane and sweep, cut into
// straight segments in the job state's segment table.
#pragma once

#include "base/command_line.h"

namespace tvlink {

// Reads the tokens behind the row (centre offsets X/Y/Z/U, R ignored, P the
// sweep in millionths of a radian, counter-clockwise positive) and fills the
// segment table, advancing the commanded positions to the arc's end. False
// after a refusal, with the error raised and nothing changed.
bool build_arc_segments(Tokens& tokens);

}  // namespace tvlink
