// What the client and the server side of the named pipes share: the socket
// address a pipe path stands for and the check that the peer is one of ours.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <optional>
#include <string_view>

namespace platform::ipc {

struct PipeAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

// The abstract socket address of "\\.\pipe\<name>": the object namespace's
// name of kind "pipe" for the lower-cased name. nullopt (last error set) for
// a path of another form or machine.
std::optional<PipeAddress> PipeAddressOf(std::string_view path);

// True when the process at the other end of a connected socket runs as
// this process's user.
bool PeerIsSameUser(int socket);

// The socket type of a pipe mode.
inline int SocketTypeOf(bool message_mode) { return message_mode ? SOCK_SEQPACKET : SOCK_STREAM; }

}  // namespace platform::ipc
