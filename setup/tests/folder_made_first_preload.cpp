// Preloaded into one velinst of a test: its make of the folder that
// TORVIK_TEST_FOLDER_MADE_FIRST names (its last name, ignoring case) finds
// that folder made first, as another install into the same new folder
// leaves it between the run's look and its make. The system call does the
// work, twice.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

extern "C" int mkdirat(int folder, const char* path, mode_t mode) {
  const char* named = std::getenv("TORVIK_TEST_FOLDER_MADE_FIRST");
  const char* last = std::strrchr(path, '/');
  if (named != nullptr && strcasecmp(last != nullptr ? last + 1 : path, named) == 0) {
    syscall(SYS_mkdirat, folder, path, 0755);
  }
  return static_cast<int>(syscall(SYS_mkdirat, folder, path, mode));
}
