// PortBackend: the I/O ports behind the simulated kernel, whichever stands
// in for the machine's bus: the simulated port space (the default) or a
// recording one for tests. Accesses are 1, 2 or 4 bytes wide.
#pragma once

#include <cstdint>

namespace vemrel {

// The width bits and flag 4 of the port functions' flags.
inline constexpr std::uint32_t kPortForceRequest = 0x00000004;
inline constexpr std::uint32_t kPortByte = 0x00010000;
inline constexpr std::uint32_t kPortWord = 0x00020000;
inline constexpr std::uint32_t kPortWordAsBytes = 0x00030000;
inline constexpr std::uint32_t kPortDword = 0x00040000;

// Bytes of an access with these flags: the double word bit wins, no width bit is a byte.
constexpr unsigned portWidth(std::uint32_t flags) {
  return (flags & kPortDword) != 0 ? 4 : (flags & kPortWord) != 0 ? 2 : 1;
}
// The bits an access of width bytes carries.
constexpr std::uint32_t portMask(unsigned width) { return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1; }

// One byte for one port.
struct PortByte {
  std::uint16_t port;
  std::uint8_t value;
  bool operator==(const PortByte&) const = default;
};

class PortBackend {
 public:
  virtual ~PortBackend() = default;
  virtual std::uint32_t read(std::uint16_t port, unsigned size) = 0;
  virtual void write(std::uint16_t port, std::uint32_t value, unsigned size) = 0;
};

}  // namespace vemrel
