// Files beside the program: the program's own path, case-insensitive lookup of
// the upper-case names the program uses, and opening them with Windows modes.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace platform {

// The program's full path with its directory as it is and its file name
// upper-cased (".../TORVIK"), the form every derived file name starts from.
std::string ProgramPath();
// GetModuleFileName of the module that holds address: the program path for
// the program itself, the host path of a shared library for code in one;
// empty when no module holds it.
std::string ModulePathOf(const void* address);
// Directory of the running program, with a trailing '/'.
std::string ProgramDir();
// Overrides the program path (tests lay out a program folder of their own);
// its file name is upper-cased like the real one's. An empty path restores
// the real one.
void SetProgramPath(const std::string& path);

// The existing file whose last path component equals that of path when upper
// and lower case are ignored (an exact match wins); nullopt when none exists.
std::optional<std::string> FindFileNoCase(const std::string& path);
// The path to use for path: the existing file found by FindFileNoCase, or, for
// a new file, path with its last component upper-cased.
std::string ResolveFileName(const std::string& path);
// True when FindFileNoCase finds a regular file (or a link that ends at one).
bool FileExistsNoCase(const std::string& path);
// fopen of ResolveFileName(path); modes as fopen's ("t" is accepted and
// ignored: bytes are written as they are, line ends are the caller's).
std::FILE* OpenFile(const std::string& path, const char* mode);

}  // namespace platform
