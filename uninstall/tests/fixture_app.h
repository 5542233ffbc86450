// An application as the outside installer leaves it under the Windows root:
// its files, a data folder, two shared system files counted under
// SharedDLLs, registry values, an INI entry, its uninstall key and the
// install log that lists all of it, beside the files.
#pragma once

#include <string>

#include "support/install_log_writer.h"

namespace retrax_test {

using torvik_test::InstallLogWriter;

inline constexpr const char* kAppLogPath = "C:\\Program Files\\App\\install.log";
inline constexpr const char* kAppUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fixture App";
inline constexpr const char* kAppSettingsKey = "Software\\Vantra\\App";

// Lays out the standard folders, the application and its log: the header,
// language library and records that log already holds, then the
// application's records. By default the flags are 0x02 (servers may be
// unregistered).
void installFixtureApp(InstallLogWriter log = InstallLogWriter(0x02));

// Writes bytes to a file at a Windows path, making its folders.
void putWindowsFile(const std::string& path, const std::string& bytes);
bool windowsFileExists(const std::string& path);

}  // namespace retrax_test
