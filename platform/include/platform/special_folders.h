// The shell's special folders (SHGetSpecialFolderPath) and the standard
// layout of a fresh Windows system under the Windows root: the folders of a
// Windows XP installation with one user, "User".
#pragma once

#include <string>

namespace platform {

// Shell folder numbers (the Windows CSIDL_ values) that the stand-in knows.
inline constexpr int kCsidlPrograms = 2;
inline constexpr int kCsidlStartup = 7;
inline constexpr int kCsidlStartMenu = 11;
inline constexpr int kCsidlDesktopDirectory = 16;
inline constexpr int kCsidlFonts = 20;
inline constexpr int kCsidlCommonStartMenu = 22;
inline constexpr int kCsidlCommonPrograms = 23;
inline constexpr int kCsidlCommonStartup = 24;
inline constexpr int kCsidlCommonDesktopDirectory = 25;
inline constexpr int kCsidlAppData = 26;
inline constexpr int kCsidlCommonAppData = 35;
inline constexpr int kCsidlWindows = 36;
inline constexpr int kCsidlSystem = 37;
inline constexpr int kCsidlProgramFiles = 38;
inline constexpr int kCsidlProgramFilesCommon = 43;

// The folder's Windows path without a final separator ("C:\Documents and
// Settings\All Users\Desktop"); empty for a number the stand-in does not know.
std::string SpecialFolderPath(int csidl);

// The registry key of the current version, with the values "ProgramFilesDir"
// and "CommonFilesDir" under HKEY_LOCAL_MACHINE.
inline constexpr const char* kCurrentVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion";

// Makes the Windows folder, its system and temporary folders, the program
// folders and every special folder, and sets the two folder values of the
// current-version key where they are missing. False when a folder could not
// be made or the registry not be written.
bool CreateStandardWindowsLayout();

}  // namespace platform
