// Restart requests recorded in the Windows root, and the simulated restart.
#include "platform/system_restart.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "base/posix_file.h"
#include "platform/windows_root.h"

namespace platform {
namespace {

std::string RequestFile() { return WindowsRootDir() + "/restart-requested.txt"; }

}  // namespace

bool RequestSystemRestart() {
  if (posix_file::MakeDirectories(WindowsRootDir()) != 0) return false;
  // One append per request, so that requests of several programs stay whole lines.
  const std::string line = std::string(program_invocation_short_name) + "\n";
  const int descriptor = open(RequestFile().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (descriptor < 0) return false;
  const bool written = write(descriptor, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  return close(descriptor) == 0 && written;
}

std::vector<std::string> SystemRestartRequests() {
  std::string bytes;
  if (posix_file::ReadWholeFile(RequestFile(), bytes) != 0) return {};
  std::vector<std::string> programs;
  std::size_t start = 0;
  for (std::size_t end = bytes.find('\n'); end != std::string::npos; end = bytes.find('\n', start)) {
    programs.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return programs;
}

std::vector<AppliedFileOperation> SimulateSystemRestart() {
  std::vector<AppliedFileOperation> applied = ApplyPendingFileOperations();
  std::remove(RequestFile().c_str());
  return applied;
}

}  // namespace platform
