// Files in use: a lock held by another open of the file, tried without waiting.
#include "platform/file_in_use.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/retried_call.h"
#include "files/host_file_in_use.h"
#include "platform/windows_errors.h"
#include "platform/windows_path.h"

namespace platform {
namespace {

constexpr int kReadOnlyOpen = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// An open of a regular file that neither follows a link nor waits on a FIFO
// (at: a folder's descriptor the name is relative to, or AT_FDCWD).
int OpenRegularFile(int at, const std::string& name) {
  if (name.empty()) return -1;
  const int descriptor = Retried([&] { return openat(at, name.c_str(), kReadOnlyOpen); });
  if (descriptor < 0) return -1;
  struct stat info{};
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

// A holder takes the exclusive lock; a check takes the shared one, so that
// two checks of one file at once (two installs copying the same name) never
// take each other for a holder.
}  // namespace

namespace files {

namespace {

bool InUse(int descriptor) {
  if (descriptor < 0) return false;
  const bool in_use = LockWithoutWaiting(descriptor, LOCK_SH) == EWOULDBLOCK;
  close(descriptor);  // releases the lock when it was taken
  return in_use;
}

}  // namespace

bool HostFileInUse(const std::string& host_path) { return InUse(OpenRegularFile(AT_FDCWD, host_path)); }

bool EntryInUse(const Place& place) { return place.ok() && InUse(OpenRegularFile(place.folder.get(), place.name)); }

}  // namespace files

bool WindowsFileInUse(std::string_view path) { return files::HostFileInUse(HostPathOf(path)); }

WindowsFileHold::WindowsFileHold(std::string_view path) {
  const int descriptor = OpenRegularFile(AT_FDCWD, HostPathOf(path));
  if (descriptor < 0) {
    SetLastError(kErrorFileNotFound);
    return;
  }
  if (LockWithoutWaiting(descriptor, LOCK_EX) != 0) {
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
