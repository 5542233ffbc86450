// The folder that stands for the Windows system of the suite: the registry
// hives and the per-user instance locks live there.
#pragma once

#include <string>

namespace platform {

// $TORVIK_WINDOWS_ROOT when set and not empty; else "torvik-windows" in the
// user's data folder ($XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share). Without a trailing '/'. The folder may not exist yet.
std::string WindowsRootDir();
// Puts the Windows system somewhere else for this process (tests point it at
// a temporary folder); an empty dir restores the rule above.
void SetWindowsRootDir(const std::string& dir);

}  // namespace platform
