// The single-instance guard: an flock names the first instance, a Unix socket
// beside the lock carries the second instance's request to come to the front.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "files/root_walk.h"
#include "files/write_gateway.h"
#include "process/platform_threads.h"

namespace platform {
namespace {

// The whole conversation: the second instance asks, the first answers once
// its handler has run.
constexpr std::string_view kBringToFrontRequest = "front\n";
constexpr std::string_view kDoneAnswer = "ok\n";
constexpr int kRequestReadTimeoutMs = 1000;
constexpr auto kConnectRetryPause = std::chrono::milliseconds(20);

// The program's name as a file name: ASCII lower case, and nothing that could
// leave the folder.
std::string LockName(std::string_view programName) {
  std::string name;
  for (const char c : programName) {
    if (c >= 'A' && c <= 'Z') {
      name += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               (c == '.' && !name.empty())) {
      name += c;
    } else {
      name += '_';
    }
  }
  return name.empty() ? std::string("program") : name;
}

// Connects fd to the socket at folder/name; a path longer than a socket
// address holds is reached through the folder's descriptor.
int ConnectSocket(int fd, const std::string& folder, const std::string& name) {
  const auto attach = [&](const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
      errno = ENAMETOOLONG;
      return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  };
  const std::string path = folder + "/" + name;
  if (path.size() < sizeof(sockaddr_un::sun_path)) return attach(path);
  const files::Place place = files::Locate(path, files::LastLink::kEntry);
  if (!place.ok()) {
    errno = place.error;
    return -1;
  }
  return attach("/proc/self/fd/" + std::to_string(place.folder.get()) + "/" + name);
}

// Binds fd to a new socket at folder/name, made through the write gateway
// (never through a link out of the Windows root).
int BindSocket(int fd, const std::string& folder, const std::string& name) {
  const int error = files::BindSocket(files::Locate(folder + "/" + name, files::LastLink::kEntry), fd);
  errno = error;
  return error == 0 ? 0 : -1;
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Reads one line (up to and with its LF) until timeout_ms ran out or, when
// given, stop_fd became readable. Empty when none came.
std::string ReceiveLine(int fd, int timeout_ms, int stop_fd = -1) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (line.size() < 64 && (line.empty() || line.back() != '\n')) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd watch[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    const int ready = poll(watch, stop_fd >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (stop_fd >= 0 && watch[1].revents != 0)) return {};
    char buffer[64];
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return {};
    line.append(buffer, static_cast<std::size_t>(got));
  }
  return line;
}

// Why the lock's place holds no lock, for the start to say before it ends.
std::string RefusalOf(const std::string& lock_path, std::string_view programName, int error) {
  const char* what = error == ELOOP    ? "a symbolic link"
                     : error == EISDIR ? "a folder"
                                       : "something that is no lock file the program can open";
  return lock_path + ": " + what + " lies where the lock file of " + std::string(programName) +
         " belongs, so whether " + std::string(programName) +
         " already runs cannot be told; the program ends. Remove it and start again.";
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(std::string_view programName,
                                         std::function<void()> bringToFront, std::string folder)
    : folder_(std::move(folder)), bring_to_front_(std::move(bringToFront)) {
  const std::string name = LockName(programName);
  lock_path_ = folder_ + "/" + name + ".lock";
  socket_path_ = folder_ + "/" + name + ".sock";
  // Never through a link planted in the lock's place.
  const files::Place place = files::Locate(lock_path_, files::LastLink::kEntry, mode_t{0700});
  bool writable = false;
  if (const int error = files::OpenLockFile(place, 0600, lock_fd_, writable); error != 0) {
    // What lies there is no lock another instance could hold: taken for "no
    // other instance", two would run on one root.
    if (place.ok() && error != ENOENT) {
      refusal_ = RefusalOf(lock_path_, programName, error);
      refusal_kind_ = InstanceLockRefusal::kNotALockFile;
    } else {
      // No lock could be made (a read-only root, a folder this user may not
      // write): every start would count as the first, and each would run a
      // session of its own on the one root.
      refusal_ = lock_path_ + ": the lock file of " + std::string(programName) +
                 " cannot be made (the Windows root is read-only, or this user may not write there), so whether " +
                 std::string(programName) + " already runs cannot be told; the program ends.";
      refusal_kind_ = InstanceLockRefusal::kCannotBeMade;
    }
    return;
  }
  while (flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    first_ = errno != EWOULDBLOCK;
    close(lock_fd_);
    lock_fd_ = -1;
    return;
  }
  Listen();
}

SingleInstanceGuard::~SingleInstanceGuard() {
  if (listener_.joinable()) {
    const uint64_t one = 1;
    (void)!write(stop_fd_, &one, sizeof one);
    listener_.join();
  }
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    // Removed while the lock is still held, so it cannot be a successor's.
    files::RemoveFile(socket_path_);
  }
  if (stop_fd_ >= 0) close(stop_fd_);
  if (lock_fd_ >= 0) close(lock_fd_);
}

void SingleInstanceGuard::Listen() {
  stop_fd_ = eventfd(0, EFD_CLOEXEC);
  if (stop_fd_ < 0) return;
  // A socket left by a first instance that crashed; the lock says it is ours now.
  files::RemoveFile(socket_path_);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  const std::string socket_name = socket_path_.substr(folder_.size() + 1);
  if (BindSocket(fd, folder_, socket_name) != 0) {
    close(fd);
    return;
  }
  listen_fd_ = fd;
  if (listen(fd, 8) != 0) return;
  listener_ = process::StartThread([this] { Serve(); });
}

void SingleInstanceGuard::Serve() {
  for (;;) {
    pollfd watch[2] = {{listen_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (poll(watch, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watch[1].revents != 0) return;
    const int connection = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    AnswerRequest(connection);
    close(connection);
  }
}

void SingleInstanceGuard::AnswerRequest(int connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
    return;
  }
  if (ReceiveLine(connection, kRequestReadTimeoutMs, stop_fd_) != kBringToFrontRequest) return;
  if (bring_to_front_) {
    try {
      bring_to_front_();
    } catch (...) {
      // The request is answered all the same: the second instance only
      // needs to know that the first one lives.
    }
  }
  SendAll(connection, kDoneAnswer);
}

bool SingleInstanceGuard::RequestBringToFront(std::chrono::milliseconds timeout) {
  if (first_) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const std::string socket_name = socket_path_.substr(folder_.size() + 1);
  for (;;) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (ConnectSocket(fd, folder_, socket_name) == 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      const bool answered = SendAll(fd, kBringToFrontRequest) &&
                            ReceiveLine(fd, static_cast<int>(std::max<int64_t>(left.count(), 1))) ==
                                kDoneAnswer;
      close(fd);
      return answered;
    }
    const int error = errno;
    close(fd);
    // No socket yet, or one left by a crashed instance: the first instance
    // may be between taking the lock and listening.
    if (error != ENOENT && error != ECONNREFUSED && error != EAGAIN) return false;
    if (std::chrono::steady_clock::now() + kConnectRetryPause > deadline) return false;
    std::this_thread::sleep_for(kConnectRetryPause);
  }
}

}  // namespace platform
