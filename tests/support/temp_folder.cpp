// A temporary folder for one test.
#include "support/temp_folder.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "support/kernel_objects.h"

namespace torvik_test {

std::filesystem::path TempRoot() {
  const char* dir = std::getenv("TMPDIR");
  return (dir != nullptr && *dir != '\0') ? std::filesystem::path(dir) : std::filesystem::path("/tmp");
}

TempFolder::TempFolder(std::string_view prefix) {
  std::string pattern = (TempRoot() / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a folder like " + pattern);
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // Any folder in it may have been a program's Windows root: the named
  // objects a program there left (killed, or ended by its fatal end) go too.
  std::vector<std::string> name_spaces{ObjectNamespaceOfRoot(path_)};
  std::error_code ignored;
  for (std::filesystem::recursive_directory_iterator
           walk(path_, std::filesystem::directory_options::skip_permission_denied, ignored), end; walk != end; walk.increment(ignored)) {
    if (walk->is_directory(ignored) && !walk->is_symlink(ignored)) name_spaces.push_back(ObjectNamespaceOfRoot(walk->path()));
  }
  RemoveKernelObjectsOf(name_spaces);
  // remove_all removes a symbolic link itself, never what it points to.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace torvik_test
