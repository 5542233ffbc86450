// The ISEL NCP reader: NCP keyword programs (data format 6) into job
// elements with absolute positions in micrometres, one line per call.
#pragma once

#include <cstdint>

void NcpInit();
// 1 while there is more to read, 0 at the end of the input.
int32_t NcpNext();

// Unit factors of the NCP words, set by the format detection: 1.0 and 3.6
// for whole micrometre words, 1000.0 and 3600.0 for words with a decimal point.
extern double gNcpLengthFactor;
extern double gNcpSpeedFactor;
// The factors of whole micrometre words.
void ResetNcpUnits();
