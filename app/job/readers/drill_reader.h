// The drill reader: drill files (both dialects) into drill hits, one pen-up
// move to each hole followed by a pen-down and pen-up, one line per call.
#pragma once

#include <cstdint>

void DrillInit();
// 1 while there is more to read, 0 at the end of the input.
int32_t DrillNext();
