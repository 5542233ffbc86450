// Laying out the fixture application and its install log.
#include "fixture_app.h"

#include <filesystem>
#include <fstream>

#include "platform/profile_strings.h"
#include "platform/registry.h"
#include "platform/special_folders.h"
#include "platform/windows_files.h"
#include "platform/windows_path.h"

namespace retrax_test {

// The fixture is laid out twice over: first the files, shared counts, registry values and INI keys
// themselves, then a log whose records name some of them, so that a test can tell what a removal
// took from what it had to leave. putWindowsFile maps a Windows path to its host path and does the
// file writing, the log's included; windowsFileExists asks the platform layer about the same kind
// of path. The log goes to disk last, once its records are complete.
void putWindowsFile(const std::string& path, const std::string& bytes) {
  const std::filesystem::path host = platform::HostPathOf(path);
  // An output stream makes no folders, so without this a file in a new folder would not be
  // written.
  std::filesystem::create_directories(host.parent_path());
  std::ofstream(host, std::ios::binary) << bytes;
}

bool windowsFileExists(const std::string& path) {
  // Asking for attributes instead of opening the file makes this true for folders too, which the
  // tests rely on.
  return platform::WindowsFileAttributes(path) != platform::kInvalidFileAttributes;
}

void installFixtureApp(InstallLogWriter log) {
  platform::CreateStandardWindowsLayout();
  platform::Registry& registry = platform::GetRegistry();
  using platform::RegHive;
  using platform::RegValueData;
  putWindowsFile("C:\\Program Files\\App\\App.exe", "program");
  putWindowsFile("C:\\Program Files\\App\\Readme.txt", "read me");
  putWindowsFile("C:\\Program Files\\App\\Data\\data.bin", "data");
  putWindowsFile("C:\\WINDOWS\\SYSTEM32\\appshared.dll", "shared by this application only");
  putWindowsFile("C:\\WINDOWS\\SYSTEM32\\common.dll", "shared with another application");
  const char* shared = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
  // With a count of 1 a release leaves no user and the file goes; common.dll below starts at 2, so
  // it drops to 1 and stays.
  registry.SetValue(RegHive::LocalMachine, shared, "C:\\WINDOWS\\SYSTEM32\\appshared.dll", RegValueData::Dword(1));
  registry.SetValue(RegHive::LocalMachine, shared, "C:\\WINDOWS\\SYSTEM32\\common.dll", RegValueData::Dword(2));
  registry.SetValue(RegHive::LocalMachine, kAppSettingsKey, "Version", RegValueData::String("1.0"));
  registry.SetValue(RegHive::CurrentUser, kAppSettingsKey, "", RegValueData::String("default"));
  // No log record names this value, so the CurrentUser key outlives the removal, while the
  // LocalMachine key empties and goes.
  registry.SetValue(RegHive::CurrentUser, kAppSettingsKey, "Window", RegValueData::Dword(3));
  registry.SetValue(RegHive::LocalMachine, kAppUninstallKey, "DisplayName", RegValueData::String("Fixture App"));
  registry.SetValue(RegHive::LocalMachine, kAppUninstallKey, "UninstallString",
                    RegValueData::String(std::string("C:\\WINDOWS\\retrax16.exe ") + kAppLogPath));
  platform::WriteProfileString("app.ini", "Settings", "Path", "C:\\Program Files\\App");
  platform::WriteProfileString("app.ini", "Settings", "Other", "kept");

  log.product(u"Fixture App", u"C:\\Program Files\\App\\")
      .file(u"C:\\Program Files\\App\\App.exe")
      .file(u"C:\\Program Files\\App\\Readme.txt")
      .file(u"C:\\Program Files\\App\\Data\\data.bin")
      .systemFile(u"C:\\WINDOWS\\SYSTEM32\\appshared.dll")
      .systemFile(u"C:\\WINDOWS\\SYSTEM32\\common.dll")
      .registryValue(2, u"Software\\Vantra\\App", u"Version")
      .registryValue(1, u"Software\\Vantra\\App", u"")
      .iniEntry(1, u"app.ini", u"Settings", u"Path")
      .directory(u"C:\\Program Files\\App\\Data");
  putWindowsFile(kAppLogPath, log.bytes());
}

}  // namespace retrax_test
