// Windows path names on the host. Texts stay in Windows form ("C:\Jobs\A.PLT")
// everywhere above the platform; only a system call sees the host path they
// stand for: drive X is the folder "<Windows root>/x", and each component
// names the entry of its folder that equals it when ASCII letter case is
// ignored (an exact match wins), or the component as written when none does.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// GetFullPathName: the absolute form "X:\a\b" of a path, with '/' taken as
// '\', runs of separators folded, "." dropped and ".." going up one folder
// but never above the drive root; a path without a drive or not starting at
// the root is taken from the current directory. The drive letter is upper
// case; a separator at the end stays. Empty (last error set) for an empty
// path, one holding a NUL, or a network path ("\\server\share").
std::string FullWindowsPath(std::string_view path);

// The process's current directory, "C:\" at start.
std::string CurrentWindowsDirectory();
// False (last error set) when the path is no existing directory.
bool SetCurrentWindowsDirectory(std::string_view path);

// The host path a Windows path stands for; empty (last error set) when the
// path has no full form.
std::string HostPathOf(std::string_view windows_path);
// The host path with every component as written, no name matched ignoring
// case: what HostPathOf gives when each name is there as written. Empty
// (last error set) when the path has no full form.
std::string HostPathAsWritten(std::string_view windows_path);
// The Windows form of a host path inside the Windows root; empty outside it.
std::string WindowsPathOf(const std::string& host_path);

// Windows wildcard rules, letter case ignored: '*' matches any run of
// characters, '?' one character; "*" and "*.*" match every name, a pattern
// ending in ".*" also matches the name without extension ("a.*" matches
// "a"), and one ending in "." matches only names without a dot.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// The well-known folders of the Windows system (they need not exist).
std::string WindowsDirectory();  // "C:\WINDOWS"
std::string SystemDirectory();   // "C:\WINDOWS\SYSTEM32"
std::string TempPath();          // "C:\WINDOWS\TEMP\", with its final separator

}  // namespace platform
