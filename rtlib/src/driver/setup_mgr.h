// SetupMgr, the set-up manager ("SetupMgr"): finds devices of the PC, reads
// what the system knows about one, and binds a device to the driver of an
// INF file (or the network adapter to the real-time kernel driver). It lives
// with the driver object, so its functions work without an open driver.
#pragma once

#include <cstdint>

#include "driver/manager.h"
#include "vemrel/vemrel.h"

namespace platform {
class DriverUpdate;
}

namespace vemrel {

// The request that lists the kernel's network devices.
inline constexpr std::uint32_t kRequestEnumNetDevices = 495;
// The flag of BV_updateDriver that binds the network adapter.
inline constexpr std::uint32_t kBindNetworkAdapter = 0x200000;
// The longest device name written to a caller's buffer, without its NUL.
inline constexpr std::uint32_t kMaxDeviceName = BV_DEVICE_NAME_SIZE - 1;
// The device information record: a size word and fourteen texts of 80 bytes.
static_assert(sizeof(BvDeviceInfo) == 1124);

class SetupMgr final : public ManagerInstance<SetupMgr> {
 public:
  static constexpr const char* kName = "SetupMgr";
  static constexpr ErrorCode kNumber = 0x09;

  // Looks the plug-and-play driver update up once, for the process.
  explicit SetupMgr(Driver* driver);

  // The bodies of BV_enumDevices, BV_getDeviceInfo and BV_updateDriver after
  // their argument checks.
  ErrorCode enumDevices(const char* type, std::int32_t index, char* name, std::uint32_t flags);
  ErrorCode getDeviceInfo(const char* name, BvDeviceInfo& info);
  ErrorCode updateDriver(const char* name, const char* file_name, std::uint32_t flags);

 private:
  ErrorCode bindNetworkAdapter(const char* name);
};

// The process's slot of the driver update: null when "newdev.dll" lacks it.
platform::DriverUpdate* driverUpdateFunction();

}  // namespace vemrel
