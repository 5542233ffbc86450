// Which way a Z distance goes toward the workpiece or the tool-length sensor.
// Down is towards larger Z, or towards smaller Z with the Z axis turned
// (ZAXDIS); every probing move goes down, the inverse of the lift after it.
#pragma once

#include <cstdint>

// distance_um with its sign turned when the Z axis is turned: a positive
// distance goes down, a negative one up, whichever way the axis counts.
int32_t ZDown(int32_t distance_um);
