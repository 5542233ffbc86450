// A connected pipe end: reads that keep the rest of a long message, writes
// that raise no signal, and the client's connect with its wait for a free
// instance.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "ipc/pipe_socket.h"
#include "platform/named_pipes.h"
#include "platform/windows_errors.h"

namespace platform {
namespace {

int64_t Failed(int error_number) {
  SetLastErrorFromErrno(error_number);
  return -1;
}

// Returns 0 (the end) for a peer that reset the connection after its last
// bytes: it went away, which is how a closed pipe reads.
int64_t ReceiveResult(ssize_t got) {
  if (got >= 0) return got;
  if (errno == ECONNRESET) return 0;
  return Failed(errno);
}

// A connect that gives up at once when nobody serves the name and retries
// a full queue of waiting clients until the deadline.
int ConnectSocket(const ipc::PipeAddress& pipe, int type, uint32_t wait_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    const int socket = ::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) return -1;
    if (connect(socket, reinterpret_cast<const sockaddr*>(&pipe.address), pipe.length) == 0) {
      fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) & ~O_NONBLOCK);
      return socket;
    }
    const int error_number = errno;
    close(socket);
    if (error_number != EAGAIN || std::chrono::steady_clock::now() >= deadline) {
      errno = error_number;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

PipeConnection::~PipeConnection() {
  shutdown(socket_, SHUT_WR);
  close(socket_);
}

int64_t PipeConnection::Read(void* buffer, uint32_t count) {
  if (!rest_of_message_.empty()) {
    const std::size_t taken = std::min<std::size_t>(count, rest_of_message_.size());
    std::memcpy(buffer, rest_of_message_.data(), taken);
    rest_of_message_.erase(0, taken);
    return static_cast<int64_t>(taken);
  }
  ssize_t got;
  if (!message_mode_) {
    do {
      got = recv(socket_, buffer, count, 0);
    } while (got < 0 && errno == EINTR);
    return ReceiveResult(got);
  }
  do {
    got = recv(socket_, nullptr, 0, MSG_PEEK | MSG_TRUNC);
  } while (got < 0 && errno == EINTR);
  if (got <= static_cast<ssize_t>(count)) {
    do {
      got = recv(socket_, buffer, count, 0);
    } while (got < 0 && errno == EINTR);
    return ReceiveResult(got);
  }
  std::string message(static_cast<std::size_t>(got), '\0');
  do {
    got = recv(socket_, message.data(), message.size(), 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return ReceiveResult(got);
  message.resize(static_cast<std::size_t>(got));
  const std::size_t taken = std::min<std::size_t>(count, message.size());
  std::memcpy(buffer, message.data(), taken);
  rest_of_message_ = message.substr(taken);
  return static_cast<int64_t>(taken);
}

int64_t PipeConnection::Write(const void* buffer, uint32_t count) {
  const auto* bytes = static_cast<const char*>(buffer);
  uint32_t written = 0;
  do {
    const ssize_t step = send(socket_, bytes + written, count - written, MSG_NOSIGNAL);
    if (step < 0) {
      if (errno == EINTR) continue;
      return Failed(errno);
    }
    written += static_cast<uint32_t>(step);
  } while (written < count && !message_mode_);
  return written;
}

uint32_t PipeConnection::Available() {
  int queued = 0;
  if (ioctl(socket_, FIONREAD, &queued) != 0 || queued < 0) queued = 0;
  return static_cast<uint32_t>(queued) + static_cast<uint32_t>(rest_of_message_.size());
}

std::unique_ptr<PipeConnection> ConnectToPipe(std::string_view path, bool message_mode, uint32_t wait_ms) {
  const auto pipe = ipc::PipeAddressOf(path);
  if (!pipe) return nullptr;
  bool connected_as_message = message_mode;
  int socket = ConnectSocket(*pipe, ipc::SocketTypeOf(message_mode), wait_ms);
  // A socket of the other type refuses like a missing one. A byte-mode
  // client reads a message-mode pipe as well, message by message.
  if (socket < 0 && errno == ECONNREFUSED && !message_mode) {
    connected_as_message = true;
    socket = ConnectSocket(*pipe, SOCK_SEQPACKET, wait_ms);
  }
  if (socket < 0) {
    if (errno == EAGAIN) {
      SetLastError(kErrorPipeBusy);
    } else {
      SetLastErrorFromErrno(errno);
    }
    return nullptr;
  }
  if (!ipc::PeerIsSameUser(socket)) {
    close(socket);
    SetLastError(kErrorAccessDenied);
    return nullptr;
  }
  return std::unique_ptr<PipeConnection>(new PipeConnection(socket, connected_as_message));
}

}  // namespace platform
