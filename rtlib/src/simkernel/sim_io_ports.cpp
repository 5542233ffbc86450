// The simulated kernel's I/O ports, every access of them, and its answers
// to the I/O-port, resource and bus-data requests (273-276, 358, 363). The
// simulated machine has parallel ports and no slot buses or named devices
// with resources.
#include "platform/port_write_gate.h"
#include "simkernel/sim_kernel.h"

namespace vemrel {
namespace {

constexpr ErrorCode kCannotEnableIoRange = kIoPortCategory | 0x00 << 16;
constexpr ErrorCode kBusNotFound = kIoPortCategory | 0x01 << 16;
constexpr ErrorCode kPortWriteFailed = kIoPortCategory | 0x03 << 16;

}  // namespace

std::uint32_t SimKernel::readPort(std::uint16_t port, unsigned size) {
  const platform::PortAccessPass pass(platform::PortAccessPass::Kind::kRead);
  return port_backend_.load()->read(port, size);
}

void SimKernel::writePort(std::uint16_t port, std::uint32_t value, unsigned size) {
  const platform::PortAccessPass pass(platform::PortAccessPass::Kind::kWrite);
  if (pass) port_backend_.load()->write(port, value, size);
}

void SimKernel::writeThrough(PortBackend& backend, std::uint16_t port, std::uint32_t value, unsigned size) {
  const platform::PortAccessPass pass(platform::PortAccessPass::Kind::kWrite);
  if (pass) backend.write(port, value, size);
}

bool SimKernel::writeOffStateDirectly(ParallelPortBackend& port) {
  const platform::PortSessionCloser closer;
  const platform::PortAccessPass pass(platform::PortAccessPass::Kind::kWrite);
  return pass && port.writeOffStateWithoutWaiting() == 0;
}

ErrorCode SimKernel::serveIoPorts(DeviceHandle, std::uint32_t number, KernelRequest& request) {
  switch (number) {
    case 273:  // 1 base, 2 count, 3 flags
      return io_range_granted_ ? 0 : kCannotEnableIoRange;
    case 274: {  // 1 port, 2 flags; reply 1 the value
      const auto flags = static_cast<std::uint32_t>(request.words[2]);
      request.words[1] = readPort(static_cast<std::uint16_t>(request.words[1]), portWidth(flags));
      return 0;
    }
    case 275: {  // 1 port, 2 value, 3 flags
      const auto flags = static_cast<std::uint32_t>(request.words[3]);
      const unsigned width = portWidth(flags);
      // A fault of an earlier direct write on this thread is not this request's.
      callbacks_.takeFailedUserPortWrite();
      const auto value = static_cast<std::uint32_t>(request.words[2]) & portMask(width);
      writePort(static_cast<std::uint16_t>(request.words[1]), value, width);
      return callbacks_.takeFailedUserPortWrite() ? kPortWriteFailed : 0;
    }
    case 276:  // 1 the device's name, 2 its resource record
      return kDeviceNotFound;
    default:  // 358, 363: a slot's configuration data
      return kBusNotFound;
  }
}

}  // namespace vemrel
