// The MultiCAM reader: the HP-GL dialect of MultiCAM files (data formats 4,
// 3-D, and 5, 2-D) into three-coordinate job elements, one instruction per
// call of MultiCamNext.
#pragma once

#include <cstdint>

void MultiCamInit();
// 1 while there is more to read (also after a syntax error, which sets
// gConvertAbort), 0 at the end of the input.
int32_t MultiCamNext();

