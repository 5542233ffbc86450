// The named kernel objects of a test's Windows roots in /dev/shm.
#include "support/kernel_objects.h"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace torvik_test {
namespace {

constexpr const char* kSharedMemory = "/dev/shm";

// The platform's hash of a root's real path (FNV-1a, 64 bits).
uint64_t Fnv1a(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

// The prefix of an object's name in /dev/shm: "<namespace>.<kind>.<name>".
std::string_view NamespaceOf(std::string_view object) { return object.substr(0, object.find('.')); }

}  // namespace

std::string ObjectNamespaceOfRoot(const std::filesystem::path& root) {
  char resolved[PATH_MAX];
  if (realpath(root.c_str(), resolved) == nullptr) return {};
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(resolved)));
  return "torvik-" + std::to_string(getuid()) + "-" + hash;
}

std::vector<std::string> KernelObjectsOf(std::string_view name_space) {
  std::vector<std::string> objects;
  DIR* folder = opendir(kSharedMemory);
  if (folder == nullptr) return objects;
  while (const dirent* entry = readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (!name_space.empty() && NamespaceOf(name) == name_space) objects.emplace_back(name);
  }
  closedir(folder);
  std::sort(objects.begin(), objects.end());
  return objects;
}

void RemoveKernelObjectsOf(const std::vector<std::string>& name_spaces) {
  if (name_spaces.empty()) return;
  DIR* folder = opendir(kSharedMemory);
  if (folder == nullptr) return;
  while (const dirent* entry = readdir(folder)) {
    const std::string_view prefix = NamespaceOf(entry->d_name);
    // Not an object of the scheme, or one of no prefix.
    if (prefix.empty() || prefix.size() == std::string_view(entry->d_name).size()) continue;
    if (std::find(name_spaces.begin(), name_spaces.end(), prefix) != name_spaces.end()) {
      unlinkat(dirfd(folder), entry->d_name, 0);
    }
  }
  closedir(folder);
}

}  // namespace torvik_test
