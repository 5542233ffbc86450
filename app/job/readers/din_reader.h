// The DIN/ISO reader: G-code programs into job elements with up to four axes
// in whole micrometres (file unit "1/1000 mm"), one program line per call.
#pragma once

#include <cstdint>

void DinInit();
// 1 while there is more to read (also after an abort, which sets
// gConvertAbort), 0 at the end of the input.
int32_t DinNext();
