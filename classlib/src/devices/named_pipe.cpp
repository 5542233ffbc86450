// The named-pipe devices on the platform's pipes.
#include <bvc/named_pipe.h>

#include <algorithm>

#include "platform/named_pipes.h"

namespace BVC {
namespace {

// Named-pipe client and server share one base that reads and writes through whatever connection()
// returns and opens the pipe on first use. The derived classes own the platform object and decide
// how it is opened and closed. A server has to be opened and then connected to a client before
// data can flow. Copies take over names and settings but never a connection, so they start closed.
constexpr std::uint32_t kAccessBits = FileBase::kOpen | FileBase::kReadable | FileBase::kWritable;
// How long a client waits for a free instance of the pipe.
constexpr std::uint32_t kClientWaitMs = 100;

}  // namespace

NamedPipeBase::NamedPipeBase(const String& pipe_name, const String& machine_name, std::uint32_t flags)
    : FileBase(flags & ~kOpen), pipe_name_(pipe_name), machine_name_(machine_name) {}

NamedPipeBase::NamedPipeBase(const NamedPipeBase& other)
    : FileBase(other.flags() & ~kOpen), pipe_name_(other.pipe_name_), machine_name_(other.machine_name_) {}

// close() runs first, so this pipe's own connection is given up before its name changes. The
// copied flags may include kOpen from the other pipe, which is not true of this one, so it is
// cleared.
NamedPipeBase& NamedPipeBase::operator=(const NamedPipeBase& other) {
  if (&other != this) {
    close();
    FileBase::operator=(other);
    clearFlags(kOpen);
    pipe_name_ = other.pipe_name_;
    machine_name_ = other.machine_name_;
  }
  return *this;
}

NamedPipeBase::~NamedPipeBase() = default;

// Machine "." and pipe "jobs" give \\.\pipe\jobs.
String NamedPipeBase::pipePath() const { return "\\\\" + machine_name_ + "\\pipe\\" + pipe_name_; }

// A mode that names neither direction means both, so the open(0) of read() and write() asks for a
// two-way pipe.
std::uint32_t NamedPipeBase::withAccess(std::uint32_t mode) {
  return (mode & (kReadable | kWritable)) == 0 ? mode | kReadable | kWritable : mode;
}

// The flags count as well as the mode. close() clears only the access bits, so a pipe once opened
// in message mode is reopened in it.
bool NamedPipeBase::messageMode(std::uint32_t mode) const { return ((mode | flags()) & kMessageMode) != 0; }

std::uint32_t NamedPipeBase::read(void* buffer, std::uint32_t count) {
  if (connection() == nullptr && !open(0)) return 0;
  // A read of zero bytes takes no data and answers 1 once the pipe is open, so that 0 still means
  // failure.
  if (count == 0) return 1;
  // Fetched again after the open, and still possibly null: a server can be open without having a
  // client.
  platform::PipeConnection* pipe = connection();
  const std::int64_t got = pipe != nullptr ? pipe->Read(buffer, count) : -1;
  return got > 0 ? static_cast<std::uint32_t>(got) : 0;
}

std::uint32_t NamedPipeBase::write(const void* buffer, std::uint32_t count) {
  if (count == 0) return 0;
  if (connection() == nullptr && !open(0)) return 0;
  platform::PipeConnection* pipe = connection();
  // A socket keeps no bytes of its own, so the flush of message mode is done with the write.
  const std::int64_t written = pipe != nullptr ? pipe->Write(buffer, count) : -1;
  return written > 0 ? static_cast<std::uint32_t>(written) : 0;
}

std::uint32_t NamedPipeBase::available() { return connection() != nullptr ? connection()->Available() : 0; }

NamedPipeClient::NamedPipeClient(const String& pipe_name, const String& machine_name, std::uint32_t flags)
    : NamedPipeBase(pipe_name, machine_name, flags) {}

NamedPipeClient::NamedPipeClient(const NamedPipeClient& other) : NamedPipeBase(other) {}

NamedPipeClient& NamedPipeClient::operator=(const NamedPipeClient& other) {
  NamedPipeBase::operator=(other);
  return *this;
}

NamedPipeClient::~NamedPipeClient() {
  // Done here and not in the base destructor, because by then connection_ would be gone and
  // virtual calls would no longer reach this class.
  detachStreams();
  close();
}

bool NamedPipeClient::open(std::uint32_t mode) {
  // An open pipe stays as it is, and the new mode is ignored.
  if (connection_ != nullptr) return true;
  mode = withAccess(mode);
  connection_ = platform::ConnectToPipe(pipePath().text(), messageMode(mode), kClientWaitMs);
  if (connection_ == nullptr) return false;
  setFlags(mode | kOpen);
  return true;
}

void NamedPipeClient::close() {
  connection_.reset();
  clearFlags(kAccessBits);
}

// A server's pipe is on the local machine, hence the ".". The instance count is brought into the
// range 1 to kUnlimitedInstances, so 0 or a negative number gives 1.
NamedPipeServer::NamedPipeServer(const String& pipe_name, std::int32_t max_instances, std::uint32_t flags)
    : NamedPipeBase(pipe_name, ".", flags),
      max_instances_(static_cast<std::uint32_t>(std::clamp<std::int32_t>(max_instances, 1, kUnlimitedInstances))) {}

NamedPipeServer::NamedPipeServer(const NamedPipeServer& other)
    : NamedPipeBase(other), max_instances_(other.max_instances_) {}

// The base assignment closes this server first; the new instance limit takes effect at the next
// open().
NamedPipeServer& NamedPipeServer::operator=(const NamedPipeServer& other) {
  NamedPipeBase::operator=(other);
  max_instances_ = other.max_instances_;
  return *this;
}

NamedPipeServer::~NamedPipeServer() {
  detachStreams();
  close();
}

bool NamedPipeServer::open(std::uint32_t mode) {
  if (server_ != nullptr) return true;
  mode = withAccess(mode);
  // Directions are seen from the server: read only is inbound, write only is outbound, both are
  // duplex. withAccess() has made sure that at least one bit is set.
  platform::PipeDirection direction = platform::PipeDirection::kDuplex;
  if ((mode & kReadable) == 0) direction = platform::PipeDirection::kOutbound;
  if ((mode & (kReadable | kWritable)) == kReadable) direction = platform::PipeDirection::kInbound;
  server_ = platform::PipeServer::Create(pipePath().text(), messageMode(mode), direction, max_instances_);
  if (server_ == nullptr) return false;
  setFlags(mode | kOpen);
  return true;
}

// Needs an earlier open(); it does not open the pipe itself.
bool NamedPipeServer::connect() { return server_ != nullptr && server_->Connect(); }

void NamedPipeServer::close() {
  server_.reset();
  clearFlags(kAccessBits);
}

platform::PipeConnection* NamedPipeServer::connection() const {
  return server_ != nullptr ? server_->Connection() : nullptr;
}

}  // namespace BVC
