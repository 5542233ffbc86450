// The server side of the named pipes: one listening socket per pipe name in
// this process, shared by the name's instances, each of which accepts one
// client at a time.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>

#include "ipc/pipe_socket.h"
#include "platform/named_pipes.h"
#include "platform/windows_errors.h"

namespace platform {

// Serves named pipes over Unix sockets, with the instances of one name in this process sharing a
// listening socket. Create finds or binds that listener and counts the new instance in; Connect
// then waits on the shared socket and takes one client, which stays the instance's connection
// until Disconnect. The listener table holds weak references, so the socket lives as long as some
// PipeServer holds it. Table and instance counts change under g_listeners_mutex, while Connect
// waits without it.
struct PipeServer::Listener {
  ~Listener() { close(socket); }

  std::string name;  // the socket address, the key among the listeners
  int socket = -1;
  bool message_mode = false;
  uint32_t max_instances = 1;
  uint32_t instances = 0;  // under g_listeners_mutex
};

namespace {

// When this queue is full, a client's non-blocking connect fails with EAGAIN, which ConnectSocket
// retries until its deadline.
constexpr int kWaitingClients = 16;

std::mutex g_listeners_mutex;
// Made on first use and never destroyed (base/lock_wait.cpp, GivenUp).
std::map<std::string, std::weak_ptr<PipeServer::Listener>>& Listeners() {
  static auto* const made = new std::map<std::string, std::weak_ptr<PipeServer::Listener>>;
  return *made;
}

std::shared_ptr<PipeServer::Listener> Listen(const ipc::PipeAddress& pipe, bool message_mode,
                                             uint32_t max_instances) {
  auto listener = std::make_shared<PipeServer::Listener>();
  // Copied by length because the address starts with a NUL: read as a C string it would be empty.
  listener->name.assign(pipe.address.sun_path, pipe.length - offsetof(sockaddr_un, sun_path));
  listener->message_mode = message_mode;
  listener->max_instances = max_instances;
  listener->socket = ::socket(AF_UNIX, ipc::SocketTypeOf(message_mode) | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener->socket < 0 || bind(listener->socket, reinterpret_cast<const sockaddr*>(&pipe.address), pipe.length) != 0 ||
      listen(listener->socket, kWaitingClients) != 0) {
    // Another listener in this process would have been found in the table, so the address is held
    // from elsewhere.
    if (errno == EADDRINUSE) {
      SetLastError(kErrorPipeBusy);
    } else {
      SetLastErrorFromErrno(errno);
    }
    return nullptr;
  }
  return listener;
}

}  // namespace

std::unique_ptr<PipeServer> PipeServer::Create(std::string_view path, bool message_mode, PipeDirection direction,
                                               uint32_t max_instances) {
  const auto pipe = ipc::PipeAddressOf(path);
  if (!pipe) return nullptr;
  if (max_instances < 1 || max_instances > 255) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  std::lock_guard lock(g_listeners_mutex);
  const std::string name(pipe->address.sun_path, pipe->length - offsetof(sockaddr_un, sun_path));
  // Yields null both for a name never seen and for one whose listener is gone; either way a new
  // one is bound.
  std::shared_ptr<Listener> listener = Listeners()[name].lock();
  if (listener == nullptr) {
    listener = Listen(*pipe, message_mode, max_instances);
    if (listener == nullptr) return nullptr;
    Listeners()[name] = listener;
  } else if (listener->message_mode != message_mode) {
    SetLastError(kErrorAccessDenied);
    // The limit set by the listener's first creator counts; a later caller's max_instances is only
    // checked for its range.
    return nullptr;
  } else if (listener->instances >= listener->max_instances) {
    SetLastError(kErrorPipeBusy);
    return nullptr;
  }
  ++listener->instances;
  return std::unique_ptr<PipeServer>(new PipeServer(std::move(listener), direction));
}

PipeServer::~PipeServer() {
  Disconnect();
  std::lock_guard lock(g_listeners_mutex);
  --listener_->instances;
  // A count of one means this is the last instance. The entry goes and the socket closes under the
  // mutex, so a Create of the same name cannot try to bind while the old socket still holds the
  // address.
  if (listener_.use_count() == 1) Listeners().erase(listener_->name);
  listener_.reset();
}

bool PipeServer::Connect(uint32_t timeout_ms) {
  if (connection_ != nullptr) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int wait_ms = -1;
    if (timeout_ms != kInfiniteWait) {
      // Rounded up, so that 0.4 ms left waits 1 ms instead of ending early. The deadline is fixed
      // before the loop: interruptions and refused clients do not extend it.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      wait_ms = static_cast<int>(std::max<int64_t>(left.count(), 0));
    }
    pollfd waiting{listener_->socket, POLLIN, 0};
    const int ready = poll(&waiting, 1, wait_ms);
    if (ready == 0) {
      SetLastError(kErrorTimeout);
      return false;
    }
    if (ready < 0 && errno != EINTR) {
      SetLastErrorFromErrno(errno);
      return false;
    }
    if (ready < 0) continue;
    // The listening socket does not block: another instance may have taken
    // the client that woke this one.
    const int client = accept4(listener_->socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
      SetLastErrorFromErrno(errno);
      return false;
    }
    if (!ipc::PeerIsSameUser(client)) {
      close(client);
      continue;
    }
    // A one-way pipe loses the unused direction here, so a client reading from an inbound pipe
    // sees its end.
    if (direction_ == PipeDirection::kInbound) shutdown(client, SHUT_WR);
    if (direction_ == PipeDirection::kOutbound) shutdown(client, SHUT_RD);
    connection_.reset(new PipeConnection(client, listener_->message_mode));
    return true;
  }
}

void PipeServer::Disconnect() { connection_.reset(); }

}  // namespace platform
