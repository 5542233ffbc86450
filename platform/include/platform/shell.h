// The shell's side of the Windows system: the folders it keeps for programs
// and start menus, and shell links, which on the host are small text files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class ShellFolder : uint8_t {
  kProgramFiles,    // "ProgramFilesDir"
  kPrograms,        // the user's start-menu programs, "Programs"
  kCommonPrograms,  // all users' start-menu programs, "Common Programs"
};

// Where the configured Windows version (windows_version.h) keeps a folder
// when the registry does not name it, as a Windows path under the Windows
// root; empty for the common programs of the 9x family, which has one user.
// The user's folders carry the login name.
std::string DefaultShellFolder(ShellFolder folder);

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
