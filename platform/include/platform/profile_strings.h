// INI files through the Windows profile calls (GetPrivateProfileString,
// WritePrivateProfileString). A file name without a folder lies in the
// Windows directory; section and key names compare ignoring ASCII letter
// case and surrounding blanks; every other line of the file keeps its bytes
// and its line end, new lines end with CR LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The value of the key's first line in the section's first occurrence,
// blanks around it dropped; nullopt when the file, section or key is missing.
std::optional<std::string> ReadProfileString(std::string_view file, std::string_view section, std::string_view key);

// Sets the key (the section and the file are made when missing); a value of
// nullopt removes the key's first line from the section, a key of nullopt
// the whole section. Removing from a missing file succeeds without making it.
// The file is replaced atomically; false (last error set) when it cannot be
// read or written.
bool WriteProfileString(std::string_view file, std::string_view section, std::optional<std::string_view> key,
                        std::optional<std::string_view> value);

}  // namespace platform
