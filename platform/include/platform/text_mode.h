// Text-mode file output as the program's files have always had it: every line
// break is written as CR LF, all other bytes as they are.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// The bytes of text with each LF as CR LF (a CR already before an LF is kept
// as the only CR).
std::string TextModeBytes(std::string_view text);

// Writes TextModeBytes(text). True when every byte was written.
bool WriteText(std::FILE* file, std::string_view text);

}  // namespace platform
