// The letter the fourth axis goes by in programs and windows.
#pragma once

#include <cstdint>

// By parameter X4PROG: 0 U, 1 V, 2 W, 3 A, 4 B, 5 C; '\0' for any other value.
char FourthAxisLetter(int32_t x4prog);
