// Numbers written in the setup program's files: which texts count as
// numbers, and how they are read (the C run time's strtol rules).
#pragma once

#include <cstdint>

namespace velinst {

// True for decimal digits only, or "0x"/"0X" followed only by hexadecimal
// digits ("0x" alone counts); false for an empty text, a sign or a blank.
bool isNumberText(const char* text);

// The number at the start of the text with automatic base ("0x" hexadecimal,
// a leading 0 octal, else decimal), beyond the 32-bit range saturated; 0
// when the text does not start with a number. Flags above 0x7FFFFFFF
// therefore read as 0x7FFFFFFF, as the C run time reads them.
std::int32_t readNumber(const char* text);

}  // namespace velinst
