// Removing files and folders of the installed application: at once, or put
// off until Windows restarts when they are in use or not empty; shared
// system files by their reference counts under SharedDLLs; servers
// unregistered before they go.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "uninstall_state.h"

namespace retrax {

inline constexpr const char* kSharedDllsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// Removes a file or an empty folder; one that stays is scheduled for removal
// at the restart (a folder sets dirNotEmpty; a file sets restartNeeded and
// joins the restart list). A path that leads through a symbolic link is left
// alone. True when the path is gone or scheduled.
bool deleteOrScheduleFile(UninstallState& state, std::u16string_view path);

// Releases the file's SharedDLLs count and removes it when that reached 0.
void deleteSystemFile(UninstallState& state, std::u16string_view path);

// Counts the file's SharedDLLs value down by one (the value goes at 0, and
// the key with it when empty); the new count. A missing or 0 count, or a
// value that is no DWORD, stays as it is: nullopt, and the file is kept.
std::optional<uint32_t> releaseSharedDll(std::u16string_view path);

// Loads the server library and calls its "DllUnregisterServer" (or the
// spelling "DllUnRegisterServer"); its result is not examined.
void unregisterServer(std::u16string_view path);

}  // namespace retrax
