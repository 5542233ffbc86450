// Named pipes as devices, so that streams read and write them:
// NamedPipeClient connects to an existing pipe, NamedPipeServer creates one
// and waits for a client. The path is "\\<machine>\pipe\<name>". Failures
// are results (false, 0); nothing throws. One thread uses an object at a time.
#pragma once

#include <bvc/file_base.h>
#include <bvc/string.h>

#include <cstdint>
#include <memory>

namespace platform {
class PipeConnection;
class PipeServer;
}  // namespace platform

namespace BVC {

class NamedPipeBase : public FileBase {
 public:
  // Message mode, in the flags or an open's mode: one message per write,
  // each write also flushed.
  static constexpr std::uint32_t kMessageMode = kDeviceSpecific;

  NamedPipeBase(const String& pipe_name, const String& machine_name, std::uint32_t flags);
  // A copy has the names and the flags, and no pipe.
  NamedPipeBase(const NamedPipeBase& other);
  NamedPipeBase& operator=(const NamedPipeBase& other);
  ~NamedPipeBase() override;

  // Open when needed (0 when that fails); a count of 0 gives 1 without
  // reading. One blocking read: the bytes read, 0 on failure or at the end.
  std::uint32_t read(void* buffer, std::uint32_t count) override;
  // A count of 0 gives 0 without opening; else opens when needed and writes
  // once: the bytes written, 0 on failure (the pipe stays open).
  std::uint32_t write(const void* buffer, std::uint32_t count) override;
  // The bytes waiting to be read; 0 when not open.
  std::uint32_t available();

  const String& pipeName() const { return pipe_name_; }
  const String& machineName() const { return machine_name_; }
  void setPipeName(const String& name) { pipe_name_ = name; }
  String pipePath() const;

 protected:
  // Both access bits when the mode has neither.
  static std::uint32_t withAccess(std::uint32_t mode);
  // Message mode when the mode or the object's flags ask for it.
  bool messageMode(std::uint32_t mode) const;
  // The connection reads and writes go to; null while not connected.
  virtual platform::PipeConnection* connection() const = 0;

 private:
  String pipe_name_;
  String machine_name_;
};

class NamedPipeClient : public NamedPipeBase {
 public:
  NamedPipeClient(const String& pipe_name, const String& machine_name = ".", std::uint32_t flags = 0);
  NamedPipeClient(const NamedPipeClient& other);
  NamedPipeClient& operator=(const NamedPipeClient& other);
  ~NamedPipeClient() override;

  // Waits at most 100 ms for a free instance of the pipe, then connects.
  bool open(std::uint32_t mode) override;
  void close() override;

 protected:
  platform::PipeConnection* connection() const override { return connection_.get(); }

 private:
  std::unique_ptr<platform::PipeConnection> connection_;
};

class NamedPipeServer : public NamedPipeBase {
 public:
  static constexpr std::uint32_t kUnlimitedInstances = 255;

  // max_instances is kept within 1..255.
  NamedPipeServer(const String& pipe_name, std::int32_t max_instances = 1, std::uint32_t flags = 0);
  NamedPipeServer(const NamedPipeServer& other);
  NamedPipeServer& operator=(const NamedPipeServer& other);
  ~NamedPipeServer() override;

  // Creates the pipe: without read access outbound, with read and write
  // duplex, with read alone inbound.
  bool open(std::uint32_t mode) override;
  // Waits for a client; true when one connected or already was.
  virtual bool connect();
  // The client reads everything written before, then the end.
  void close() override;
  std::uint32_t maxInstances() const { return max_instances_; }

 protected:
  platform::PipeConnection* connection() const override;

 private:
  std::uint32_t max_instances_;
  std::unique_ptr<platform::PipeServer> server_;
};

}  // namespace BVC
