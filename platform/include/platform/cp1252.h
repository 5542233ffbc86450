// Windows-1252, the 8-bit code page of every text file and UI text of the
// program, converted to and from UTF-8 with our own table (never the locale).
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string Cp1252ToUtf8(std::string_view bytes);
// Characters that Windows-1252 cannot hold become replacement.
std::string Utf8ToCp1252(std::string_view utf8, char replacement = '?');

// The code point of one byte. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 control of the same value,
// so every byte survives a round trip.
char32_t Cp1252CodePoint(unsigned char byte);
// The byte of a code point, or -1 when the code page does not hold it.
int Cp1252Byte(char32_t code_point);

}  // namespace platform
