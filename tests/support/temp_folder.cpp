// A temporary folder for one test.
#include "support/temp_folder.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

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
  // remove_all removes a symbolic link itself, never what it points to.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace torvik_test
