// Pipe paths as socket addresses, and the peer's user.
#include "ipc/pipe_socket.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "base/ascii_case.h"
#include "objects/object_segment.h"
#include "platform/windows_errors.h"

namespace platform::ipc {

// Turns a pipe path into an abstract socket address and checks who is at the other end of a
// socket. The path is normalised first, so "//./PIPE/Demo" and "\\.\pipe\demo" give one address;
// the prefix, machine and "pipe\" parts are then checked and cut off in turn.
std::optional<PipeAddress> PipeAddressOf(std::string_view path) {
  std::string text(path);
  for (char& c : text) c = c == '/' ? '\\' : base::AsciiLower(c);
  std::string_view rest = text;
  if (!rest.starts_with("\\\\")) {
    SetLastError(kErrorInvalidName);
    return std::nullopt;
  }
  rest.remove_prefix(2);
  const std::size_t machine_end = rest.find('\\');
  if (machine_end == std::string_view::npos || rest.substr(0, machine_end) != ".") {
    SetLastError(kErrorBadNetPath);
    return std::nullopt;
  }
  rest.remove_prefix(machine_end + 1);
  // Five characters are "pipe\" alone, a path with no name.
  if (!rest.starts_with("pipe\\") || rest.size() == 5 || rest.find('\0') != std::string_view::npos) {
    SetLastError(kErrorInvalidName);
    return std::nullopt;
  }
  rest.remove_prefix(5);
  PipeAddress pipe;
  pipe.address.sun_family = AF_UNIX;
  // The first byte of an abstract address is NUL; the name follows without one.
  const std::string name = objects::SystemObjectName("pipe", rest, sizeof pipe.address.sun_path - 1);
  std::memcpy(pipe.address.sun_path + 1, name.data(), name.size());
  // Abstract names are compared by length, so unused bytes must stay out: a 10-byte name gives
  // offsetof + 11.
  pipe.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return pipe;
}

bool PeerIsSameUser(int socket) {
  ucred peer{};
  socklen_t length = sizeof peer;
  // Credentials that cannot be read count as another user.
  return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

}  // namespace platform::ipc
