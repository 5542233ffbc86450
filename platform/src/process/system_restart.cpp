// Shut-down and restart requests, recorded instead of carried out, and the
// simulated restart.
#include "platform/system_restart.h"

#include <mutex>

#include "base/posix_file.h"
#include "files/root_walk.h"
#include "files/write_gateway.h"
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
  // The record is the system's own file: a link planted in its place is
  // replaced, never written through.
  const files::Place place = files::Locate(WindowsExitLogPath(), files::LastLink::kEntry, mode_t{0700});
  if (const int error_number = files::AppendToOwnFile(place, line, 0600); error_number != 0) {
    SetLastErrorFromErrno(error_number);
    return false;
  }
  return true;
}

std::vector<std::string> SystemRestartRequests() {
  std::string bytes;
  // Only the record itself: a link in its place names no request.
  if (posix_file::ReadWholeFile(WindowsExitLogPath(), bytes, nullptr, false) != 0) return {};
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

PlayedFileOperations SimulateSystemRestart() {
  PlayedFileOperations played = ApplyPendingFileOperations();
  // A start that could not play the list has not happened: the requests
  // for it stay.
  if (played.looked) files::RemoveFile(WindowsExitLogPath());
  return played;
}

}  // namespace platform
