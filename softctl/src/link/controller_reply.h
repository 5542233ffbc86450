// Formatted reply lines of the interpreters, through reply_puts.
#pragma once

#include <cstdint>

namespace tvlink {

// At most 159 characters; the C locale's number format is the only one the
// library uses.
[[gnu::format(printf, 1, 2)]] void reply_format(const char* pattern, ...);
// The bare CR of an accepted line.
void reply_cr();

// A note for the main program's session log: "#" + text + CR, sent by the
// software controller only, and only while the link opens, before the host
// has asked anything. The host takes such a line for no command's answer.
inline constexpr char kHostNoteMark = '#';
void reply_host_note(const char* text);

// A 32-bit value for a "%ld" of the reply formats.
inline long as_long(int32_t value) { return static_cast<long>(value); }

}  // namespace tvlink
