// FilePipe on POSIX pipes: creating, closing, reading and writing the ends.
#include <bvc/file_pipe.h>

#include <cerrno>
#include <csignal>
#include <signal.h>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace BVC {
namespace {

void closeIfValid(FilePipe::Handle& handle) {
  if (handle != FilePipe::kNoHandle && fcntl(handle, F_GETFD) != -1) ::close(handle);
  handle = FilePipe::kNoHandle;
}

FilePipe::Handle duplicate(FilePipe::Handle handle) {
  return handle != FilePipe::kNoHandle ? fcntl(handle, F_DUPFD_CLOEXEC, 0) : FilePipe::kNoHandle;
}

// Writes with SIGPIPE held back for this thread, so a reader that went away
// shows as a short count instead of ending the process; a SIGPIPE raised by
// this write, also by one that wrote part of its bytes, is taken out of the
// pending set before the mask is restored.
ssize_t writeWithoutSigpipe(int handle, const void* data, std::size_t count) {
  sigset_t sigpipe, old_mask, pending;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &sigpipe, &old_mask);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  ssize_t written;
  do {
    written = ::write(handle, data, count);
  } while (written < 0 && errno == EINTR);
  // A write cut short when the reader goes away raises SIGPIPE as well as
  // one that writes nothing.
  const int write_error = errno;
  sigpending(&pending);
  if (!was_pending && sigismember(&pending, SIGPIPE) == 1) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&sigpipe, nullptr, &no_wait) == -1 && errno == EINTR) {
    }
  }
  errno = write_error;
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  return written;
}

}  // namespace

FilePipe::FilePipe() : FileBase(kReadable | kWritable) {}

FilePipe::FilePipe(Handle read_end, Handle write_end)
    : FileBase(kOpen | kReadable | kWritable), read_end_(read_end), write_end_(write_end) {}

FilePipe::FilePipe(const FilePipe& other) : FileBase(other) { takeCopies(other); }

FilePipe& FilePipe::operator=(const FilePipe& other) {
  if (&other != this) {
    closeIfValid(read_end_);
    closeIfValid(write_end_);
    FileBase::operator=(other);
    takeCopies(other);
  }
  return *this;
}

void FilePipe::takeCopies(const FilePipe& other) {
  read_end_ = duplicate(other.read_end_);
  write_end_ = duplicate(other.write_end_);
}

FilePipe::~FilePipe() {
  detachStreams();
  close();
}

bool FilePipe::open(std::uint32_t) {
  if (isOpen()) return true;
  closeIfValid(read_end_);
  closeIfValid(write_end_);
  int ends[2];
  // Not inherited by programs this process starts, unless passed on on purpose.
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  read_end_ = ends[0];
  write_end_ = ends[1];
  setFlags(kOpen);
  return true;
}

void FilePipe::close() {
  closeIfValid(read_end_);
  closeIfValid(write_end_);
  clearFlags(kOpen);
}

void FilePipe::closeRead() {
  closeIfValid(read_end_);
  clearFlags(kOpen);
}

void FilePipe::closeWrite(bool) {
  closeIfValid(write_end_);
  clearFlags(kOpen);
}

std::uint32_t FilePipe::read(void* buffer, std::uint32_t count) {
  if (read_end_ == kNoHandle) {
    clearFlags(kOpen);
    if (!open()) return 0;
  }
  ssize_t got;
  do {
    got = ::read(read_end_, buffer, count);
  } while (got < 0 && errno == EINTR);
  return got > 0 ? static_cast<std::uint32_t>(got) : 0;
}

std::uint32_t FilePipe::write(const void* buffer, std::uint32_t count) {
  if (write_end_ == kNoHandle) {
    clearFlags(kOpen);
    if (!open()) return 0;
  }
  if (count == 0) return 0;
  std::uint32_t written = 0;
  const auto* bytes = static_cast<const char*>(buffer);
  while (written < count) {
    const ssize_t step = writeWithoutSigpipe(write_end_, bytes + written, count - written);
    if (step <= 0) break;
    written += static_cast<std::uint32_t>(step);
  }
  return written;
}

}  // namespace BVC
