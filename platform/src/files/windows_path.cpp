// Windows path texts: their full form, the current directory, and the host
// path under the Windows root that each one stands for.
#include "platform/windows_path.h"

#include <sys/stat.h>

#include <mutex>
#include <vector>

#include "base/ascii_case.h"
#include "platform/program_files.h"
#include "platform/windows_errors.h"
#include "platform/windows_root.h"

namespace platform {
namespace {

std::mutex g_current_mutex;
// Made on first use and never destroyed (base/lock_wait.cpp, GivenUp).
std::string& CurrentDirectory() {
  static auto* const made = new std::string("C:\\");
  return *made;
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool HasDrive(std::string_view path) { return path.size() >= 2 && path[1] == ':' && IsDriveLetter(path[0]); }

// Room for the components of most paths at once: every path looked up
// takes its components apart, and growing the list one step at a time cost
// an allocation each.
constexpr std::size_t kUsualComponents = 16;

// The components of a path below its drive root, "." and ".." resolved.
void AppendComponents(std::vector<std::string_view>& components, std::string_view path) {
  while (!path.empty()) {
    const std::size_t separator = path.find('\\');
    const std::string_view name = path.substr(0, separator);
    if (name == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!name.empty() && name != ".") {
      components.push_back(name);
    }
    if (separator == std::string_view::npos) break;
    path.remove_prefix(separator + 1);
  }
}

}  // namespace

std::string FullWindowsPath(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) {
    SetLastError(kErrorInvalidName);
    return {};
  }
  std::string text(path);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  if (text.starts_with("\\\\")) {
    SetLastError(kErrorBadNetPath);
    return {};
  }
  const std::string current = CurrentWindowsDirectory();
  char drive = current[0];
  std::string_view rest = text;
  std::vector<std::string_view> components;
  components.reserve(kUsualComponents);
  if (HasDrive(text)) {
    drive = base::AsciiUpper(text[0]);
    rest.remove_prefix(2);
    // "X:name" is relative to the current directory when that lies on drive X.
    if (!rest.starts_with('\\') && drive == current[0]) AppendComponents(components, std::string_view(current).substr(3));
  } else if (!rest.starts_with('\\')) {
    AppendComponents(components, std::string_view(current).substr(3));
  }
  AppendComponents(components, rest);

  std::string full{drive, ':', '\\'};
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) full += '\\';
    full += components[i];
  }
  if (!components.empty() && text.back() == '\\') full += '\\';
  return full;
}

std::string CurrentWindowsDirectory() {
  std::lock_guard lock(g_current_mutex);
  return CurrentDirectory();
}

bool SetCurrentWindowsDirectory(std::string_view path) {
  std::string full = FullWindowsPath(path);
  if (full.empty()) return false;
  const std::string host = HostPathOf(full);
  struct stat info{};
  if (stat(host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    SetLastError(kErrorPathNotFound);
    return false;
  }
  if (full.size() > 3 && full.back() == '\\') full.pop_back();
  std::lock_guard lock(g_current_mutex);
  CurrentDirectory() = full;
  return true;
}

std::string HostPathAsWritten(std::string_view windows_path) {
  const std::string full = FullWindowsPath(windows_path);
  if (full.empty()) return {};
  std::string host = WindowsRootDir() + "/" + base::AsciiLower(full[0]);
  std::vector<std::string_view> components;
  components.reserve(kUsualComponents);
  AppendComponents(components, std::string_view(full).substr(3));
  for (const std::string_view name : components) host.append("/").append(name);
  return host;
}

std::string HostPathOf(std::string_view windows_path) {
  const std::string full = FullWindowsPath(windows_path);
  if (full.empty()) return {};
  std::string host = WindowsRootDir() + "/" + base::AsciiLower(full[0]);
  std::vector<std::string_view> components;
  components.reserve(kUsualComponents);
  AppendComponents(components, std::string_view(full).substr(3));
  // Every name as written is there: each is its own exact match, which wins.
  // The full path is its own full form: the host path as written is built
  // from the components at hand.
  std::string exact = host;
  for (const std::string_view name : components) exact.append("/").append(name);
  struct stat info{};
  if (!components.empty() && lstat(exact.c_str(), &info) == 0) return exact;
  for (const std::string_view name : components) {
    std::string next;
    next.reserve(host.size() + 1 + name.size());
    next.append(host).append("/").append(name);
    host = FindFileNoCase(next).value_or(std::move(next));
  }
  return host;
}

std::string WindowsPathOf(const std::string& host_path) {
  const std::string root = WindowsRootDir() + "/";
  if (!host_path.starts_with(root) || host_path.size() < root.size() + 1) return {};
  const char drive = host_path[root.size()];
  if (!IsDriveLetter(drive) || (host_path.size() > root.size() + 1 && host_path[root.size() + 1] != '/')) return {};
  std::string windows{base::AsciiUpper(drive), ':', '\\'};
  std::vector<std::string_view> components;
  components.reserve(kUsualComponents);
  std::string rest = host_path.substr(root.size() + 1);
  for (char& c : rest) {
    if (c == '/') c = '\\';
  }
  AppendComponents(components, rest);
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) windows += '\\';
    windows += components[i];
  }
  return windows;
}

std::string WindowsDirectory() { return "C:\\WINDOWS"; }
std::string SystemDirectory() { return WindowsDirectory() + "\\SYSTEM32"; }
std::string TempPath() { return WindowsDirectory() + "\\TEMP\\"; }

}  // namespace platform
