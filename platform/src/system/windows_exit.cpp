// Shut-down and restart requests, recorded instead of carried out.
#include "platform/windows_exit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "base/posix_file.h"
#include "platform/program_files.h"
#include "platform/windows_errors.h"
#include "platform/windows_root.h"

namespace platform {

// Appends one text line per exit request to a log in the Windows root, naming the kind, whether it
// was forced and the program's file name. The request succeeds only if the whole line was written;
// nothing here ends a process.
std::string WindowsExitLogPath() { return WindowsRootDir() + "/RESTART.LOG"; }

bool RequestWindowsExit(WindowsExit kind, bool force) {
  std::string line = kind == WindowsExit::kReboot ? "reboot" : "shutdown";
  if (force) line += " forced";
  const std::string program = ProgramPath();
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is kept.
  line += " " + program.substr(program.rfind('/') + 1) + "\r\n";

  static std::mutex writers;
  std::lock_guard lock(writers);
  const std::string path = WindowsExitLogPath();
  // O_CREAT makes the file but not its directory, so the directory has to exist before the open.
  if (const int error_number = posix_file::MakeDirectories(posix_file::DirectoryOf(path)); error_number != 0) {
    SetLastErrorFromErrno(error_number);
    return false;
  }
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (file < 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  // One write with O_APPEND keeps the lines of several processes whole.
  const bool written = write(file, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  if (!written) SetLastErrorFromErrno(errno);
  close(file);
  return written;
}

}  // namespace platform
