// Shut-down and restart requests, recorded instead of carried out, and the
// simulated restart.
#include "platform/system_restart.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "base/posix_file.h"
#include "platform/program_files.h"
#include "platform/windows_errors.h"
#include "platform/windows_root.h"

namespace platform {

std::string WindowsExitLogPath() { return WindowsRootDir() + "/RESTART.LOG"; }

bool RequestWindowsExit(WindowsExit kind, bool force) {
  std::string line = kind == WindowsExit::kReboot ? "reboot" : "shutdown";
  if (force) line += " forced";
  const std::string program = ProgramPath();
  line += " " + program.substr(program.rfind('/') + 1) + "\r\n";

  static std::mutex writers;
  std::lock_guard lock(writers);
  const std::string path = WindowsExitLogPath();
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

std::vector<std::string> SystemRestartRequests() {
  std::string bytes;
  if (posix_file::ReadWholeFile(WindowsExitLogPath(), bytes) != 0) return {};
  std::vector<std::string> programs;
  std::size_t start = 0;
  for (std::size_t end = bytes.find('\n'); end != std::string::npos; end = bytes.find('\n', start)) {
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    programs.push_back(line.substr(line.rfind(' ') + 1));
    start = end + 1;
  }
  return programs;
}

std::vector<AppliedFileOperation> SimulateSystemRestart() {
  std::vector<AppliedFileOperation> applied = ApplyPendingFileOperations();
  std::remove(WindowsExitLogPath().c_str());
  return applied;
}

}  // namespace platform
