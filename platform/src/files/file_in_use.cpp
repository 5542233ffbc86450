// Files in use: a lock held by another open of the file, tried without waiting.
#include "platform/file_in_use.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/host_file_in_use.h"
#include "platform/windows_errors.h"
#include "platform/windows_path.h"

namespace platform {
namespace {

// An open of a regular file that neither follows a link nor waits on a FIFO.
int OpenRegularFile(const std::string& host_path) {
  if (host_path.empty()) return -1;
  int descriptor;
  do {
    descriptor = open(host_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return -1;
  struct stat info{};
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

bool LockWithoutWaiting(int descriptor) {
  int result;
  do {
    result = flock(descriptor, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

namespace files {

bool HostFileInUse(const std::string& host_path) {
  const int descriptor = OpenRegularFile(host_path);
  if (descriptor < 0) return false;
  const bool in_use = !LockWithoutWaiting(descriptor) && errno == EWOULDBLOCK;
  close(descriptor);  // releases the lock when it was taken
  return in_use;
}

}  // namespace files

bool WindowsFileInUse(std::string_view path) { return files::HostFileInUse(HostPathOf(path)); }

WindowsFileHold::WindowsFileHold(std::string_view path) {
  const int descriptor = OpenRegularFile(HostPathOf(path));
  if (descriptor < 0) {
    SetLastError(kErrorFileNotFound);
    return;
  }
  if (!LockWithoutWaiting(descriptor)) {
    SetLastError(kErrorSharingViolation);
    close(descriptor);
    return;
  }
  descriptor_ = descriptor;
}

WindowsFileHold::~WindowsFileHold() {
  if (descriptor_ >= 0) close(descriptor_);
}

}  // namespace platform
