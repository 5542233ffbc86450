// Windows named pipes ("\\.\pipe\<name>") as Unix sockets in the host's
// abstract socket namespace, named within the object namespace of
// named_objects.h: a message-mode pipe is a SOCK_SEQPACKET socket, a
// byte-mode pipe a SOCK_STREAM socket. Pipe names ignore ASCII letter case;
// only the local machine (".") is reachable; a peer of another user is
// refused. Failures set the thread's last error (windows_errors.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/named_objects.h"

namespace platform {

// One connected end of a pipe. Not synchronised: one thread at a time.
class PipeConnection {
 public:
  ~PipeConnection();  // the other end reads what was written, then the end
  PipeConnection(const PipeConnection&) = delete;
  PipeConnection& operator=(const PipeConnection&) = delete;

  // ReadFile: blocks until bytes come; their number, 0 once the other end
  // has gone, -1 on failure. A message-mode read takes one message; what
  // does not fit the buffer is kept for the next reads.
  int64_t Read(void* buffer, uint32_t count);
  // WriteFile: the bytes written, -1 when the other end has gone (no
  // signal is raised). A message-mode write is one message.
  int64_t Write(const void* buffer, uint32_t count);
  // PeekNamedPipe's total: the bytes waiting to be read.
  uint32_t Available();
  bool MessageMode() const { return message_mode_; }

 private:
  friend class PipeServer;
  friend std::unique_ptr<PipeConnection> ConnectToPipe(std::string_view, bool, uint32_t);
  PipeConnection(int socket, bool message_mode) : socket_(socket), message_mode_(message_mode) {}

  int socket_;
  bool message_mode_;
  std::string rest_of_message_;
};

// WaitNamedPipe for at most wait_ms, then CreateFile on the pipe path: the
// connection, or nullptr (kErrorFileNotFound at once when no such pipe
// exists, kErrorPipeBusy when it stayed busy, kErrorBadNetPath for another
// machine). A message-mode client finds only a message-mode pipe; a byte-mode
// client may connect to either.
std::unique_ptr<PipeConnection> ConnectToPipe(std::string_view path, bool message_mode, uint32_t wait_ms);

// Which way the bytes of a pipe flow, seen from the server.
enum class PipeDirection : uint8_t { kInbound, kOutbound, kDuplex };

// One instance of a pipe (CreateNamedPipe). The instances of one name in a
// process share the name; another process cannot create the same name.
class PipeServer {
 public:
  // nullptr (kErrorPipeBusy when max_instances instances exist already or
  // another process serves the name; kErrorAccessDenied when the existing
  // instances have the other mode) on failure. max_instances: 1..255.
  static std::unique_ptr<PipeServer> Create(std::string_view path, bool message_mode, PipeDirection direction,
                                            uint32_t max_instances);
  ~PipeServer();
  PipeServer(const PipeServer&) = delete;
  PipeServer& operator=(const PipeServer&) = delete;

  // ConnectNamedPipe: waits for a client; true at once when one is
  // connected. False on failure or, with a limit, when none came in time
  // (kErrorTimeout).
  bool Connect(uint32_t timeout_ms = kInfiniteWait);
  // The connected client's end; null while none is connected.
  PipeConnection* Connection() const { return connection_.get(); }
  // DisconnectNamedPipe: the client reads what was written, then the end.
  void Disconnect();

  struct Listener;

 private:
  PipeServer(std::shared_ptr<Listener> listener, PipeDirection direction)
      : listener_(std::move(listener)), direction_(direction) {}

  std::shared_ptr<Listener> listener_;
  PipeDirection direction_;
  std::unique_ptr<PipeConnection> connection_;
};

}  // namespace platform
