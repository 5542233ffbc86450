// File helpers of the platform layer on POSIX calls.
#include "base/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::posix_file {

int OpenToRead(const std::string& path, int& fd, struct stat& info, bool follow_link) {
  return OpenToReadAt(AT_FDCWD, path, fd, info, follow_link);
}

int OpenToReadAt(int folder, const std::string& name, int& fd, struct stat& info, bool follow_link) {
  fd = -1;
  // O_NONBLOCK: a FIFO planted in a file's place must not hold the reader
  // until someone writes to it; it is refused below.
  int opened;
  do {
    opened = openat(folder, name.c_str(),
                    O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow_link ? 0 : O_NOFOLLOW));
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return errno;
  int error = fstat(opened, &info) == 0 ? 0 : errno;
  if (error == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) error = EINVAL;
  if (error == 0 && fcntl(opened, F_SETFL, 0) != 0) error = errno;
  if (error != 0) {
    close(opened);
    return error;
  }
  fd = opened;
  return 0;
}

namespace {

// Reads what is left of fd into bytes, and closes it.
int ReadAndClose(int fd, std::string& bytes) {
  int error = 0;
  char buffer[65536];
  for (;;) {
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

}  // namespace

int ReadWholeFile(const std::string& path, std::string& bytes, struct stat* info, bool follow_link) {
  bytes.clear();
  int fd = -1;
  struct stat status{};
  if (const int error = OpenToRead(path, fd, status, follow_link); error != 0) return error;
  if (info != nullptr) *info = status;
  return ReadAndClose(fd, bytes);
}

int ReadWholeEntry(int folder, const std::string& name, std::string& bytes) {
  bytes.clear();
  int fd = -1;
  struct stat status{};
  if (const int error = OpenToReadAt(folder, name, fd, status, false); error != 0) return error;
  return ReadAndClose(fd, bytes);
}

}  // namespace platform::posix_file
