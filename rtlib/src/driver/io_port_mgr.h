// IoPortMgr, the I/O-port manager ("IoPortMgr"), and the process's direct
// port access: once the kernel granted a port range, the port functions
// reach the ports of that range without a kernel request (the in and out
// instructions); a port outside the granted range goes through the request
// path rather than faulting in the caller's thread.
#pragma once

#include <cstdint>

#include "driver/manager.h"
#include "vemrel/vemrel.h"

namespace vemrel {

inline constexpr std::uint32_t kRequestEnableIoRange = 273;
inline constexpr std::uint32_t kRequestReadIoPort = 274;
inline constexpr std::uint32_t kRequestWriteIoPort = 275;
inline constexpr std::uint32_t kRequestResourceInfo = 276;
inline constexpr std::uint32_t kRequestGetBusData = 358;
inline constexpr std::uint32_t kRequestSetBusData = 363;

// Records the kernel's answer to an enable request: granted, the range
// [base, base + count) is the direct one; refused, there is none.
void setDirectPortRange(bool granted, std::uint32_t base, std::uint32_t count);
bool directPortAccessOn();
// True when an access of width bytes at port lies inside the granted range.
bool directPortAccess(std::uint32_t port, unsigned width);

// The in and out instructions of this machine.
std::uint32_t directPortRead(std::uint32_t port, unsigned width);
// flags' width bits as the port functions take them; kPortWordAsBytes
// writes the low byte and then the next byte to the same port.
void directPortWrite(std::uint32_t port, std::uint32_t value, std::uint32_t flags);

class IoPortMgr final : public ManagerInstance<IoPortMgr> {
 public:
  static constexpr const char* kName = "IoPortMgr";
  static constexpr ErrorCode kNumber = 0x16;
  static constexpr ErrorCode kErrorCategory = kIoPortCategory;
  static constexpr const char* kErrorNames[] = {"BVERROR_CANNOT_ENABLE_IO_RANGE", "BVERROR_BUS_NOT_FOUND",
                                                "BVERROR_BAD_SLOT_NUMBER", "BVERROR_PORT_WRITE_FAILED", nullptr};

  // BV_getDriverConfig("IoPortMgr", kRealPortConfig, &word): 1 while a
  // real parallel port carries the ports, else 0.
  static constexpr std::uint32_t kRealPortConfig = BV_CONFIG_REAL_PORT;
  // BV_setDriverConfig("IoPortMgr", kOffStateConfig, &BvOffState): the
  // bytes the last close writes (vemrel.h).
  static constexpr std::uint32_t kOffStateConfig = BV_CONFIG_OFF_STATE;
  // BV_setDriverConfig("IoPortMgr", kClaimMachineConfig, &BvMachineClaim):
  // the machine for this process alone (vemrel.h).
  static constexpr std::uint32_t kClaimMachineConfig = BV_CONFIG_CLAIM_MACHINE;

  explicit IoPortMgr(Driver* driver) : ManagerInstance(driver) {}
  ErrorCode getConfig(std::uint32_t type, void* data) override;
  ErrorCode setConfig(std::uint32_t type, void* data) override;

  // Registers the port functions that kernel code may call.
  void activate(bool on) override;
};

}  // namespace vemrel
