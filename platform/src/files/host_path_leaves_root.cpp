// The walk along a host path's links, component by component, from the
// Windows root down.
#include "files/host_path_leaves_root.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string_view>

#include "platform/windows_errors.h"
#include "platform/windows_root.h"

namespace platform::files {
namespace {

// Whether resolved, a canonical path, is the root or lies below it.
bool Inside(const std::string& resolved, const std::string& root) {
  return resolved.starts_with(root) && (resolved.size() == root.size() || resolved[root.size()] == '/');
}

}  // namespace

bool HostPathLeavesRoot(const std::string& host_path, bool follow_last) {
  const std::string root = WindowsRootDir();
  if (!host_path.starts_with(root + "/")) return false;
  char buffer[PATH_MAX];
  // The root itself may be reached through a link: compare canonical forms.
  if (realpath(root.c_str(), buffer) == nullptr) return false;
  const std::string real_root = buffer;
  std::string resolved = real_root;
  for (std::size_t start = root.size() + 1; start < host_path.size();) {
    std::size_t end = host_path.find('/', start);
    if (end == std::string::npos) end = host_path.size();
    const std::string_view name = std::string_view(host_path).substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    resolved.append("/").append(name);
    struct stat info{};
    // Below a missing entry nothing exists yet, so nothing there leads out.
    if (lstat(resolved.c_str(), &info) != 0) return false;
    const bool last = host_path.find_first_not_of('/', end) == std::string::npos;
    if (!S_ISLNK(info.st_mode) || (last && !follow_last)) continue;
    if (realpath(resolved.c_str(), buffer) == nullptr) return true;
    resolved = buffer;
    if (!Inside(resolved, real_root)) return true;
  }
  return false;
}

bool RefuseOutsideRoot(const std::string& host_path, bool follow_last) {
  if (!HostPathLeavesRoot(host_path, follow_last)) return false;
  SetLastError(kErrorAccessDenied);
  return true;
}

}  // namespace platform::files
