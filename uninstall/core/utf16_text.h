// The uninstaller's texts: UTF-16 texts, as the install log, the language
// files and the extension keep them, turned into the 8-bit Windows-1252
// texts of the platform's Windows calls and into UTF-8 for transcripts; and
// names compared as Windows compares them.
#pragma once

#include <string>
#include <string_view>

namespace retrax {

// Characters that Windows-1252 cannot hold become '?'.
std::string narrowText(std::u16string_view text);
std::u16string widenText(std::string_view text);
std::string utf8Text(std::u16string_view text);
// ASCII letters lower-cased, every other character kept.
std::u16string asciiLower(std::u16string_view text);
// Equal when ASCII letter case is ignored.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace retrax
