// Windows-1252, the 8-bit code page of every text file and UI text of the
// program, converted to and from UTF-8 with our own table (never the locale).
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string Cp1252ToUtf8(std::string_view bytes);
// Characters that Windows-1252 cannot hold become replacement.
std::string Utf8ToCp1252(std::string_view utf8, char replacement = '?');

}  // namespace platform
