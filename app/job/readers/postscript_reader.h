// The PostScript reader: the drawing paths of PostScript, EPS and Illustrator
// files (data format 7) as 2-D job elements, one line per call.
#pragma once

#include <cstdint>

void PostScriptInit();
// 1 while there is more to read, 0 at the end of the input.
int32_t PostScriptNext();

