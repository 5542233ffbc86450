// The class library's own printf-style engine. It hands its output in chunks
// of up to 512 characters to a sink, so one engine serves fixed buffers and
// Strings. Integer, character, text, pointer and count conversions with the
// Windows size prefixes (h, l, L, I64, I32, I16, I8); floating-point letters
// are passed over without taking an argument; a malformed conversion ends the
// output with the rest of the format copied literally from its "%".
// 64-bit arguments are one long long; wide texts are UTF-16 (char16_t) and
// come out in Windows-1252.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace BVC {

// Takes count characters from chunk; returns non-zero when it took them.
using FormatSink = int (*)(const char* chunk, int count, void* sink_data);

// The number of characters produced, or -1 when any sink call refused its
// chunk (formatting still runs to the end) or the count exceeds an int.
int formatPrintf(FormatSink sink, void* sink_data, const char* format, va_list args);

// Unbounded: the caller provides room for everything the format produces.
// Prefer strFormatN wherever the buffer has a fixed size.
int strFormat(char* buffer, const char* format, ...);
int strFormatV(char* buffer, const char* format, va_list args);

// Bounded: writes at most size - 1 characters and always terminates (when
// size > 0); returns the number the full output has, as snprintf does.
int strFormatN(char* buffer, std::size_t size, const char* format, ...);
int strFormatNV(char* buffer, std::size_t size, const char* format, va_list args);

}  // namespace BVC
