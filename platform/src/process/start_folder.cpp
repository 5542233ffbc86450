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

StartFolder PlaceOfFolder(const std::string& host_folder, const std::string& root) {
  StartFolder start;
  start.host_path = host_folder;
  std::string prefix = root;
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  if (host_folder == prefix) {
    start.place = StartPlace::kInRootOffDrive;
    return start;
  }
  prefix += '/';
  if (!host_folder.starts_with(prefix)) return start;
  start.place = StartPlace::kInRootOffDrive;
  // Only the drive folders ("<root>/c", ...) hold Windows paths; the hives beside them do not.
  const std::string below = host_folder.substr(prefix.size());
  const char letter = below.empty() ? '\0' : below[0];
  const bool drive = letter >= 'a' && letter <= 'z' && (below.size() == 1 || below[1] == '/');
  if (!drive) return start;
  start.place = StartPlace::kOnDrive;
  start.windows_path = {static_cast<char>(letter - 'a' + 'A'), ':', '\\'};
  for (std::size_t at = 2; at < below.size(); ++at) start.windows_path += below[at] == '/' ? '\\' : below[at];
  return start;
}

StartFolder AdoptStartFolder() {
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder) == nullptr) return {};
  StartFolder start = PlaceOfFolder(Resolved(folder), Resolved(WindowsRootDir()));
  if (start.place != StartPlace::kOnDrive) return start;
  if (SetCurrentWindowsDirectory(start.windows_path)) {
    start.windows_path = CurrentWindowsDirectory();
  } else {
    start.windows_path.clear();
  }
  return start;
}

}  // namespace platform
