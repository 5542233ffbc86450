// Numbers read out of C texts, strtol-style but independent of the locale,
// and the lookups of numbers after a key word or at the end of a text.
#pragma once

#include <cstdint>

namespace BVC {

// Leading space, an optional sign, then digits of the base (0 picks 16 for
// "0x", 8 for a leading "0", else 10). end receives the first character not
// taken, or text itself when no digit was read. Values out of range clamp to
// the type's limits. A null text gives 0.
std::int32_t strToNumber(const char* text, const char** end, int base);
std::uint32_t strToUnsigned(const char* text, const char** end, int base);
std::int64_t strToInt64(const char* text, const char** end, int base);
std::uint64_t strToUnsigned64(const char* text, const char** end, int base);

// The number right behind key (found without regard to case), or default
// when no digit follows. A null key means: the first digit in the text.
std::int32_t intAfterText(const char* text, const char* key, std::int32_t default_value);
std::uint32_t hexAfterText(const char* text, const char* key, std::uint32_t default_value);

// The number formed by the digits at the end of the text ("COM12" gives 12).
std::int32_t intAtEnd(const char* text, std::int32_t default_value);
std::uint32_t hexAtEnd(const char* text, std::uint32_t default_value);

}  // namespace BVC
