// Shell links (IShellLink), which on the host are small text files. The
// shell's folders are in special_folders.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct ShellLink {
  std::string target;       // Windows path
  std::string arguments;    // may be empty
  std::string description;
};

// IShellLink and IPersistFile::Save: writes the link as text, replacing any
// file of that Windows path at once, in Windows-1252 with CR LF:
//   [Shell Link]
//   Target=<target>
//   Arguments=<arguments>
//   Description=<description>
// A line break inside a value is written as a blank. False (last error set)
// when the file cannot be written; its folder must exist.
bool SaveShellLink(std::string_view link_path, const ShellLink& link);

}  // namespace platform
