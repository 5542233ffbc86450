// The special folders of the stand-in Windows system and its standard layout.
#include "platform/special_folders.h"

#include <iterator>

#include "base/posix_file.h"
#include "platform/registry.h"
#include "platform/windows_path.h"

namespace platform {
namespace {

constexpr const char* kAllUsers = "C:\\Documents and Settings\\All Users";
constexpr const char* kUser = "C:\\Documents and Settings\\User";
constexpr const char* kProgramFiles = "C:\\Program Files";

struct SpecialFolder {
  int csidl;
  const char* base;  // nullptr: the Windows directory
  const char* below;
};

constexpr SpecialFolder kSpecialFolders[] = {
    {kCsidlPrograms, kUser, "\\Start Menu\\Programs"},
    {kCsidlStartup, kUser, "\\Start Menu\\Programs\\Startup"},
    {kCsidlStartMenu, kUser, "\\Start Menu"},
    {kCsidlDesktopDirectory, kUser, "\\Desktop"},
    {kCsidlFonts, nullptr, "\\Fonts"},
    {kCsidlCommonStartMenu, kAllUsers, "\\Start Menu"},
    {kCsidlCommonPrograms, kAllUsers, "\\Start Menu\\Programs"},
    {kCsidlCommonStartup, kAllUsers, "\\Start Menu\\Programs\\Startup"},
    {kCsidlCommonDesktopDirectory, kAllUsers, "\\Desktop"},
    {kCsidlAppData, kUser, "\\Application Data"},
    {kCsidlCommonAppData, kAllUsers, "\\Application Data"},
    {kCsidlWindows, nullptr, ""},
    {kCsidlSystem, nullptr, "\\SYSTEM32"},
    {kCsidlProgramFiles, kProgramFiles, ""},
    {kCsidlProgramFilesCommon, kProgramFiles, "\\Common Files"},
};

bool SetMissingValue(const char* name, const std::string& value) {
  RegValueData data;
  Registry& registry = GetRegistry();
  if (registry.QueryValue(RegHive::LocalMachine, kCurrentVersionKey, name, data) == RegResult::Ok) return true;
  return registry.SetValue(RegHive::LocalMachine, kCurrentVersionKey, name, RegValueData::String(value)) ==
         RegResult::Ok;
}

}  // namespace

std::string SpecialFolderPath(int csidl) {
  for (const SpecialFolder& folder : kSpecialFolders) {
    if (folder.csidl == csidl) return (folder.base != nullptr ? std::string(folder.base) : WindowsDirectory()) + folder.below;
  }
  return {};
}

bool CreateStandardWindowsLayout() {
  bool made = true;
  for (const SpecialFolder& folder : kSpecialFolders) {
    made = posix_file::MakeDirectories(HostPathOf(SpecialFolderPath(folder.csidl))) == 0 && made;
  }
  made = posix_file::MakeDirectories(HostPathOf(TempPath())) == 0 && made;
  made = SetMissingValue("ProgramFilesDir", SpecialFolderPath(kCsidlProgramFiles)) && made;
  return SetMissingValue("CommonFilesDir", SpecialFolderPath(kCsidlProgramFilesCommon)) && made;
}

}  // namespace platform
