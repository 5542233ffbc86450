// The shell's folders of each Windows version, under the Windows root.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/shell.h"
#include "platform/windows_path.h"
#include "platform/windows_version.h"

namespace platform {
namespace {

// The login name, as the user's profile folder is named after it.
std::string UserName() {
  const char* name = std::getenv("USER");
  if (name != nullptr && *name != '\0') return name;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    return found->pw_name;
  }
  return "User";
}

}  // namespace

std::string DefaultShellFolder(ShellFolder folder) {
  const WindowsVersion version = GetWindowsVersion();
  if (folder == ShellFolder::kProgramFiles) return "C:\\Program Files";
  if (version.family == WindowsFamily::k9x) {
    return folder == ShellFolder::kPrograms ? WindowsDirectory() + "\\Start Menu\\Programs" : std::string();
  }
  const bool vista_or_later = version.major >= 6;
  if (folder == ShellFolder::kCommonPrograms) {
    return vista_or_later ? "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"
                          : "C:\\Documents and Settings\\All Users\\Start Menu\\Programs";
  }
  return vista_or_later ? "C:\\Users\\" + UserName() + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"
                        : "C:\\Documents and Settings\\" + UserName() + "\\Start Menu\\Programs";
}

}  // namespace platform
