// Where the stand-in of the Windows system lives for this user.
#include "platform/windows_root.h"

#include <cstdlib>
#include <mutex>

#include "base/user_account.h"

namespace platform {
namespace {

std::mutex g_root_mutex;
// Made on first use and never destroyed (base/lock_wait.cpp, GivenUp).
std::string& RootOverride() {
  static auto* const made = new std::string;
  return *made;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

void SetWindowsRootDir(const std::string& dir) {
  std::lock_guard lock(g_root_mutex);
  RootOverride() = WithoutTrailingSlashes(dir);
}

std::string WindowsRootDir() {
  {
    std::lock_guard lock(g_root_mutex);
    if (!RootOverride().empty()) return RootOverride();
  }
  const std::string configured = Environment("TORVIK_WINDOWS_ROOT");
  if (!configured.empty()) return WithoutTrailingSlashes(configured);
  std::string data_home = Environment("XDG_DATA_HOME");
  if (data_home.empty() || data_home.front() != '/') {
    const std::string home = base::HomeFolder();
    // Without any home the folder is relative to the working folder; better
    // than refusing to keep settings at all.
    data_home = home.empty() ? std::string(".local/share") : WithoutTrailingSlashes(home) + "/.local/share";
  }
  return WithoutTrailingSlashes(data_home) + "/torvik-windows";
}

}  // namespace platform
