// File helpers of the platform layer on POSIX calls.
#include "base/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::posix_file {

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int ReadWholeFile(const std::string& path, std::string& bytes, struct stat* info, bool follow_link) {
  bytes.clear();
  // O_NONBLOCK: a FIFO planted in a file's place must not hold the reader
  // until someone writes to it; it is refused below.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow_link ? 0 : O_NOFOLLOW));
  if (fd < 0) return errno;
  struct stat status{};
  int error = fstat(fd, &status) == 0 ? 0 : errno;
  if (error == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) error = EINVAL;
  if (error == 0 && info != nullptr) *info = status;
  char buffer[65536];
  while (error == 0) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return error;
}

}  // namespace platform::posix_file
