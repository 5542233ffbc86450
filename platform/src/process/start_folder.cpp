// AdoptStartFolder: the host's working folder read back into the Windows system.
#include "platform/start_folder.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "platform/windows_path.h"
#include "platform/windows_root.h"

namespace platform {
namespace {

// The path with its links resolved, so that a root reached through a link
// still contains the working folder; the path itself when it does not exist.
std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

}  // namespace

StartFolder AdoptStartFolder() {
  StartFolder start;
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder) == nullptr) return start;
  start.host_path = Resolved(folder);
  const std::string root = Resolved(WindowsRootDir()) + "/";
  if (!start.host_path.starts_with(root)) return start;
  // Only the drive folders ("<root>/c", ...) hold Windows paths; the hives beside them do not.
  const std::string below = start.host_path.substr(root.size());
  const char letter = below.empty() ? '\0' : below[0];
  const bool drive = letter >= 'a' && letter <= 'z' && (below.size() == 1 || below[1] == '/');
  if (!drive) return start;
  std::string windows{static_cast<char>(letter - 'a' + 'A'), ':', '\\'};
  for (std::size_t at = 2; at < below.size(); ++at) windows += below[at] == '/' ? '\\' : below[at];
  if (SetCurrentWindowsDirectory(windows)) start.windows_path = CurrentWindowsDirectory();
  return start;
}

}  // namespace platform
