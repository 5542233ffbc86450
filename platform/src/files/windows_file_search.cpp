// FindFirstFile / FindNextFile: a folder's entries that match a wildcard.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "files/host_file_info.h"
#include "platform/windows_errors.h"
#include "platform/windows_files.h"
#include "platform/windows_path.h"

namespace platform {

// Reads a folder once, keeps the names that match the pattern, and hands them out one at a time in
// sorted order. First fills the list, then First and Next both draw from it through Take, so
// entries created after that reading do not show up, while ones deleted since are passed over.
bool WindowsFileSearch::First(std::string_view path_pattern) {
  names_.clear();
  next_ = 0;
  std::string full = FullWindowsPath(path_pattern);
  if (full.empty()) return false;
  const std::size_t separator = full.rfind('\\');
  const std::string pattern = full.substr(separator + 1);
  const std::string folder = full.substr(0, separator + 1);
  host_folder_ = HostPathOf(folder);
  DIR* dir = opendir(host_folder_.c_str());
  if (dir == nullptr) {
    SetLastError(kErrorPathNotFound);
    return false;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    // A path that ends in a backslash leaves the pattern empty, which then stands for every name.
    if (name != "." && name != ".." && WildcardMatch(pattern.empty() ? "*" : pattern, name)) {
      names_.emplace_back(name);
    }
  }
  closedir(dir);
  std::sort(names_.begin(), names_.end());
  if (Take()) return true;
  SetLastError(kErrorFileNotFound);
  return false;
}

bool WindowsFileSearch::Next() {
  if (Take()) return true;
  SetLastError(kErrorNoMoreFiles);
  return false;
}

// Moves to the next name that still exists; a link reports itself.
bool WindowsFileSearch::Take() {
  while (next_ < names_.size()) {
    // The index moves on before the check, so a name whose lstat fails is skipped for good.
    const std::string& name = names_[next_++];
    struct stat info{};
    if (lstat((host_folder_ + "/" + name).c_str(), &info) != 0) continue;
    current_.name = name;
    current_.attributes = files::AttributesOf(info);
    current_.size = static_cast<uint64_t>(info.st_size);
    current_.write_time = files::FileTimeOf(info.st_mtim);
    return true;
  }
  return false;
}

}  // namespace platform
