// The simulated kernel's answers to the I/O-port, resource and bus-data
// requests (273-276, 358, 363). The simulated machine has parallel ports
// and no slot buses or named devices with resources.
#include "simkernel/sim_kernel.h"

namespace vemrel {
namespace {

constexpr ErrorCode kCannotEnableIoRange = kIoPortCategory | 0x00 << 16;
constexpr ErrorCode kBusNotFound = kIoPortCategory | 0x01 << 16;
constexpr ErrorCode kPortWriteFailed = kIoPortCategory | 0x03 << 16;

}  // namespace

ErrorCode SimKernel::serveIoPorts(DeviceHandle, std::uint32_t number, KernelRequest& request) {
  switch (number) {
    case 273:  // 1 base, 2 count, 3 flags
      return io_range_granted_ ? 0 : kCannotEnableIoRange;
    case 274: {  // 1 port, 2 flags; reply 1 the value
      const auto flags = static_cast<std::uint32_t>(request.words[2]);
      request.words[1] = ports().read(static_cast<std::uint16_t>(request.words[1]), portWidth(flags));
      return 0;
    }
    case 275: {  // 1 port, 2 value, 3 flags
      const auto flags = static_cast<std::uint32_t>(request.words[3]);
      const unsigned width = portWidth(flags);
      // A fault of an earlier direct write on this thread is not this request's.
      callbacks_.takeFailedUserPortWrite();
      ports().write(static_cast<std::uint16_t>(request.words[1]),
                    static_cast<std::uint32_t>(request.words[2]) & portMask(width), width);
      return callbacks_.takeFailedUserPortWrite() ? kPortWriteFailed : 0;
    }
    case 276:  // 1 the device's name, 2 its resource record
      return kDeviceNotFound;
    default:  // 358, 363: a slot's configuration data
      return kBusNotFound;
  }
}

}  // namespace vemrel
