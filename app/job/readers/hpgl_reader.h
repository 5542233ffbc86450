// The HPGL reader: HP-GL plotter files into 2-D job elements, one
// instruction (for PA and PR one coordinate pair) per call of HpglNext.
// Also the reader of DXF and of every data format number above 8.
#pragma once

#include <cstdint>

void HpglInit();
// 1 while there is more to read (also after a syntax error, which sets
// gConvertAbort), 0 at the end of the input.
int32_t HpglNext();
