// Process claims: an flock on a shared-memory file of the claim's name,
// which the system drops with the process; the holder writes its name into
// the file for those it refuses.
#include "platform/process_claim.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/retried_call.h"
#include "objects/object_segment.h"
#include "process/fork_children.h"

namespace platform {
namespace {

constexpr std::size_t kHolderTextBytes = 256;

// The program's file name, as the system knows it.
std::string ProgramName() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "unknown program";
  const std::string text(path, static_cast<std::size_t>(length));
  return text.substr(text.rfind('/') + 1);
}

std::string HolderOf(int fd) {
  char text[kHolderTextBytes] = {};
  const ssize_t length = pread(fd, text, sizeof text - 1, 0);
  // A holder between its lock and its name is named as soon as it wrote it.
  return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string("another process");
}

}  // namespace

// The file is removed by its last holder; one that a releaser removed
// between another's open and lock is no longer the claim's, so the lock is
// taken again on the file the name now has.
std::unique_ptr<ProcessClaim> ProcessClaim::Take(std::string_view name, std::string& holder) {
  const std::string system_name = objects::SystemObjectName("claim", name, NAME_MAX);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = shm_open(system_name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      holder = std::string("no claim possible: ") + std::strerror(errno);
      return nullptr;
    }
    // Before the lock: a thread's fork meanwhile passes on no lock.
    process::CloseInForkChildren(fd);
    if (const int error = LockWithoutWaiting(fd, LOCK_EX); error != 0) {
      holder = error == EWOULDBLOCK ? HolderOf(fd) : std::string("no claim possible: ") + std::strerror(error);
      process::ForgetInForkChildren(fd);
      close(fd);
      return nullptr;
    }
    struct stat opened {};
    struct stat named {};
    const std::string path = "/dev/shm" + system_name;
    if (fstat(fd, &opened) != 0 || stat(path.c_str(), &named) != 0 || opened.st_ino != named.st_ino) {
      process::ForgetInForkChildren(fd);
      close(fd);
      continue;
    }
    const std::string text = "pid " + std::to_string(getpid()) + " (" + ProgramName() + ")";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
      // Unnamed, the claim holds all the same.
    }
    return std::unique_ptr<ProcessClaim>(new ProcessClaim(fd, system_name));
  }
  holder = "no claim possible: the claim's file keeps changing";
  return nullptr;
}

ProcessClaim::ProcessClaim(int fd, std::string system_name)
    : fd_(fd), system_name_(std::move(system_name)), owner_(getpid()) {}

// Removed while still held, so that the name never leads to a file another
// process already holds. A child of fork's copy names its parent's claim,
// and its descriptor was closed as it began.
ProcessClaim::~ProcessClaim() {
  if (getpid() != owner_) return;
  process::ForgetInForkChildren(fd_);
  shm_unlink(system_name_.c_str());
  close(fd_);
}

}  // namespace platform
