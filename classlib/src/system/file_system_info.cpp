// The well-known directories: the system's, and those the registry names.
#include <bvc/reg_key.h>
#include <bvc/reg_value.h>
#include <bvc/system_info.h>

#include "platform/special_folders.h"
#include "platform/windows_path.h"

namespace BVC {
namespace {

// The text of a registry value, or the folder the Windows version keeps
// where the registry names none.
String shellFolder(std::uint32_t root, const char* key_path, const char* value_name, int csidl) {
  RegKey key(&RegKey::root(root), key_path);
  RegValue value(key, value_name);
  const char* text = value.getString();
  // A null and an empty text are treated alike: both fall through to the folder looked up by
  // csidl.
  if (text != nullptr && *text != '\0') return String(text);
  return String(platform::SpecialFolderPath(csidl).c_str());
}

constexpr char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr char kShellFoldersKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

}  // namespace

const FileSystemInfo& FileSystemInfo::instance() {
  // Filled once, on the first call, and kept until the process ends. A later change to the
  // registry or the current directory does not show here.
  static const FileSystemInfo info;
  return info;
}

FileSystemInfo::FileSystemInfo() {
  directories_[kWindows] = platform::WindowsDirectory().c_str();
  directories_[kSystem] = platform::SystemDirectory().c_str();
  // Built on the system entry, so that one must be filled first; the inf entry depends on the
  // Windows entry in the same way.
  directories_[kDrivers] = FileName(directories_[kSystem]).append("drivers");
  directories_[kCurrent] = platform::CurrentWindowsDirectory().c_str();
  directories_[kProgramFiles] =
      shellFolder(RegKey::kLocalMachine, kCurrentVersionKey, "ProgramFilesDir", platform::kCsidlProgramFiles);
  directories_[kInf] = FileName(directories_[kWindows]).append("inf");
  directories_[kTemporary] = platform::TempPath().c_str();
  directories_[kUserPrograms] =
      shellFolder(RegKey::kCurrentUser, kShellFoldersKey, "Programs", platform::kCsidlPrograms);
  directories_[kCommonPrograms] =
      shellFolder(RegKey::kLocalMachine, kShellFoldersKey, "Common Programs", platform::kCsidlCommonPrograms);
  // Needs the user's entry already filled. It applies only when both the registry and the folder
  // lookup gave nothing; if the user's entry is empty too, this one stays empty.
  if (directories_[kCommonPrograms].isEmpty()) directories_[kCommonPrograms] = directories_[kUserPrograms];
}

}  // namespace BVC
