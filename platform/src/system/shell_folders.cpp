// The shell's folders of each Windows version, under the Windows root.
#include "base/user_account.h"
#include "platform/shell.h"
#include "platform/windows_path.h"
#include "platform/windows_version.h"

namespace platform {

// Chooses a fixed Windows path for a shell folder from the configured version's family and major
// number, without looking at the disk; an empty string means that the 9x family has no such folder
// here.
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
  // Every folder not handled above ends here, so a new ShellFolder value would get the per-user
  // Programs path.
  return vista_or_later ? "C:\\Users\\" + base::LoginName() + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"
                        : "C:\\Documents and Settings\\" + base::LoginName() + "\\Start Menu\\Programs";
}

}  // namespace platform
