// A PC parallel port's three registers (data, status, control) on the
// host's parallel-port devices (Linux ppdev, /dev/parport<n>), a replaceable
// service so that tests put a scripted port in its place. Register values
// are the hardware's, inverted pins included, as the in and out
// instructions see them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class ParallelPort {
 public:
  virtual ~ParallelPort() = default;
  virtual uint8_t ReadData() = 0;
  virtual uint8_t ReadStatus() = 0;
  virtual uint8_t ReadControl() = 0;
  // 0 when the byte reached the register, else the system's error number
  // (a port that was unplugged or whose device went away).
  virtual int WriteData(uint8_t value) = 0;
  virtual int WriteControl(uint8_t value) = 0;
  // The bytes the data and control registers get if the process dies of a
  // signal while it holds the port (a crash, an abort, a kill it could
  // catch: fatal_end.h), so that no output stays on that nobody can put off
  // any more; a register without one stays as it is. Replaces the bytes
  // set before; the port's release forgets them.
  virtual void SetBytesAtFatalEnd(std::optional<uint8_t> data, std::optional<uint8_t> control) = 0;
  // Writes those bytes now, as the fatal end writes them: without waiting
  // for a register access under way on another thread (the driver's close
  // when such an access does not end). 0 when each reached its register,
  // else the system's error number.
  virtual int WriteBytesAtFatalEndNow() = 0;
};

// Opens the device and claims the port for this process alone (it is
// released when the port is destroyed); null when that fails, with the
// reason, naming the device, in error.
std::unique_ptr<ParallelPort> OpenParallelPort(const std::string& devicePath, std::string& error);
using ParallelPortOpener = std::unique_ptr<ParallelPort> (*)(const std::string& devicePath, std::string& error);
// Installs an opener for OpenParallelPort; nullptr restores the ppdev devices.
void SetParallelPortOpener(ParallelPortOpener opener);

// The device the environment variable TORVIK_PARPORT names ("/dev/parport0"),
// empty when it is not set: the user's request for the real port.
std::string ParallelPortFromEnvironment();

}  // namespace platform
