// The ISEL NCP reader: NCP keyword programs (data format 6) into job
// elements with absolute positions in micrometres, one line per call.
#pragma once

#include <cstdint>

void NcpInit();
// 1 while there is more to read, 0 at the end of the input.
int32_t NcpNext();

// Installs the reader for data format 6.
void RegisterNcpReader();
