// The controller's counters 1..5 with their store, and the usage counters 1
// and 2 among them: how often the signal outputs 242 and 243 were switched on
// by signal bytes.
#pragma once

#include <cstdint>

namespace tvlink {

inline constexpr int32_t kCounterCount = 5;
// Counter n, 1..5.
int32_t& controller_counter(int32_t n);
// The counters' persistent store: empty in this controller. Operation 0
// stores (dropped), 1 flushes, 2 loads (the value stays as it is).
void counter_store(int32_t operation, int32_t n, int32_t* value);

// Counts bit 0 (output 242) and bit 1 (output 243) of a signal byte that
// switch their output on, as far as BSZ enables the counter. Call it before
// the outputs take the byte.
void count_signal_usage(uint8_t signal_bits);

}  // namespace tvlink
