// The usage counters 1 and 2: how often the signal outputs 242 and 243 were
// switched on by signal bytes.
#pragma once

#include <cstdint>

namespace tvlink {

// Counts bit 0 (output 242) and bit 1 (output 243) of a signal byte that
// switch their output on, as far as BSZ enables the counter. Call it before
// the outputs take the byte.
void count_signal_usage(uint8_t signal_bits);

}  // namespace tvlink
