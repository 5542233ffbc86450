// Formatted reply lines of the interpreters, through reply_puts.
#pragma once

#include <cstdint>

namespace tvlink {

// At most 159 characters; the C locale's number format is the only one the
// library uses.
[[gnu::format(printf, 1, 2)]] void reply_format(const char* pattern, ...);
// The bare CR of an accepted line.
void reply_cr();

// A 32-bit value for a "%ld" of the reply formats.
inline long as_long(int32_t value) { return static_cast<long>(value); }

}  // namespace tvlink
