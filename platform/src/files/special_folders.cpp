// The special folders of the stand-in Windows system and its standard layout.
#include "platform/special_folders.h"

#include <iterator>

#include "files/write_gateway.h"
#include "platform/registry.h"
#include "base/user_account.h"
#include "platform/windows_path.h"
#include "platform/windows_version.h"

namespace platform {
namespace {

// Turns a csidl number into a Windows path that suits the Windows version in force, and creates
// those folders on the host. A table gives each folder a base and the part below it;
// SpecialFolderPath joins the two, and CreateStandardWindowsLayout runs the whole table through
// it, so a new row is both answered and created. The layout ends with two registry values, written
// only where they are missing.
constexpr const char* kProgramFiles = "C:\\Program Files";

// Where one folder lies: below the user's profile, below the profile of all
// users, below the Windows directory, or below Program Files.
enum class Base : uint8_t { kUser, kAllUsers, kWindows, kProgramFiles };

struct SpecialFolder {
  int csidl;
  Base base;
  // The 9x family takes this column too, since only nt6 selects the other one.
  const char* below_nt5;  // Windows 2000 and XP
  // An empty string is not the same as nullptr: it means the base itself, as for
  // kCsidlCommonAppData, which is C:\ProgramData on NT 6.
  const char* below_nt6;  // Vista and later; nullptr: as NT 5
};

constexpr SpecialFolder kSpecialFolders[] = {
    {kCsidlPrograms, Base::kUser, "\\Start Menu\\Programs", "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
    {kCsidlStartup, Base::kUser, "\\Start Menu\\Programs\\Startup",
     "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    {kCsidlStartMenu, Base::kUser, "\\Start Menu", "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"},
    {kCsidlDesktopDirectory, Base::kUser, "\\Desktop", nullptr},
    {kCsidlFonts, Base::kWindows, "\\Fonts", nullptr},
    {kCsidlCommonStartMenu, Base::kAllUsers, "\\Start Menu", "\\Microsoft\\Windows\\Start Menu"},
    {kCsidlCommonPrograms, Base::kAllUsers, "\\Start Menu\\Programs", "\\Microsoft\\Windows\\Start Menu\\Programs"},
    {kCsidlCommonStartup, Base::kAllUsers, "\\Start Menu\\Programs\\Startup",
     "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    {kCsidlCommonDesktopDirectory, Base::kAllUsers, "\\Desktop", "\\..\\Users\\Public\\Desktop"},
    {kCsidlAppData, Base::kUser, "\\Application Data", "\\AppData\\Roaming"},
    {kCsidlCommonAppData, Base::kAllUsers, "\\Application Data", ""},
    {kCsidlWindows, Base::kWindows, "", nullptr},
    {kCsidlSystem, Base::kWindows, "\\SYSTEM32", nullptr},
    {kCsidlProgramFiles, Base::kProgramFiles, "", nullptr},
    {kCsidlProgramFilesCommon, Base::kProgramFiles, "\\Common Files", nullptr},
};

// A value already there is kept whatever it holds and counts as success; the new one is written
// only when the query fails.
bool SetMissingValue(const char* name, const std::string& value) {
  RegValueData data;
  Registry& registry = GetRegistry();
  if (registry.QueryValue(RegHive::LocalMachine, kCurrentVersionKey, name, data) == RegResult::Ok) return true;
  return registry.SetValue(RegHive::LocalMachine, kCurrentVersionKey, name, RegValueData::String(value)) ==
         RegResult::Ok;
}

}  // namespace

// Empty for a csidl without a row and, on the 9x family, for the folders of all users, so a caller
// has to allow for that. For the login name ann, kCsidlAppData gives C:\Users\ann\AppData\Roaming
// on NT 6 and C:\Documents and Settings\ann\Application Data on NT 5.
std::string SpecialFolderPath(int csidl) {
  const WindowsVersion version = GetWindowsVersion();
  const bool family9x = version.family == WindowsFamily::k9x;
  const bool nt6 = !family9x && version.major >= 6;
  for (const SpecialFolder& folder : kSpecialFolders) {
    if (folder.csidl != csidl) continue;
    std::string base;
    switch (folder.base) {
      case Base::kWindows: base = WindowsDirectory(); break;
      case Base::kProgramFiles: base = kProgramFiles; break;
      case Base::kUser:
        // The 9x family keeps the one user's folders in the Windows directory.
        base = family9x ? WindowsDirectory()
                        : (nt6 ? "C:\\Users\\" : "C:\\Documents and Settings\\") + base::LoginName();
        break;
      case Base::kAllUsers:
        if (family9x) return {};  // one user only: no folders of all users
        base = nt6 ? "C:\\ProgramData" : "C:\\Documents and Settings\\All Users";
        break;
    }
    const char* below = nt6 && folder.below_nt6 != nullptr ? folder.below_nt6 : folder.below_nt5;
    return FullWindowsPath(base + below);
  }
  return {};
}

bool CreateStandardWindowsLayout() {
  bool made = true;
  for (const SpecialFolder& folder : kSpecialFolders) {
    const std::string path = SpecialFolderPath(folder.csidl);
    // The call stands before "&& made" so that it runs even after a failure: one folder that
    // cannot be made does not stop the rest, yet the result stays false.
    if (!path.empty()) made = files::MakeFolders(HostPathOf(path), 0700) == 0 && made;
  }
  made = files::MakeFolders(HostPathOf(TempPath()), 0700) == 0 && made;
  made = SetMissingValue("ProgramFilesDir", SpecialFolderPath(kCsidlProgramFiles)) && made;
  return SetMissingValue("CommonFilesDir", SpecialFolderPath(kCsidlProgramFilesCommon)) && made;
}

}  // namespace platform
