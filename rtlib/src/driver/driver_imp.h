// DriverImp: the driver object's device object, holding the kernel device's
// handle and sending every KernelRequest as one device I/O control request.
// DriverImpNT is its form for the NT family, the only one this library has.
#pragma once

#include <bvc/string.h>

#include <atomic>
#include <cstdint>
#include <optional>

#include "base/error_codes.h"
#include "base/kernel_request.h"
#include "simkernel/kernel_device.h"

namespace vemrel {

class Driver;

// getServiceState's answers.
inline constexpr std::uint16_t kServiceStateRunning = 0x1001;
inline constexpr std::uint16_t kServiceStateStopped = 0x1002;  // also: the service cannot be opened
inline constexpr std::uint16_t kServiceStatePaused = 0x1004;
inline constexpr std::uint16_t kServiceStatePending = 0x1005;
inline constexpr std::uint16_t kServiceStateUnknown = 0x1006;

class DriverImp {
 public:
  explicit DriverImp(Driver& owner) : owner_(owner) {}
  // Closes a handle that is still open.
  virtual ~DriverImp();
  DriverImp(const DriverImp&) = delete;
  DriverImp& operator=(const DriverImp&) = delete;

  virtual ErrorCode installAndStart() = 0;
  virtual ErrorCode stopAndRemove() = 0;
  virtual ErrorCode resetKernel(std::uint32_t flags) = 0;
  virtual ErrorCode resetProcess(std::uint32_t process_id);
  virtual ErrorCode openDevice(const char* cust_num, std::uint32_t flags);
  // 0, or 0x100e0000 when no handle was open.
  virtual ErrorCode closeDevice();
  virtual std::uint16_t getServiceState() = 0;

  // The one place where the library talks to the kernel: 0x100b2000 without
  // a handle; the driver's status; a failed device request is reported and
  // returned as 0x10120000 with the system's error.
  ErrorCode sendKernelRequest(KernelRequest& request, std::uint32_t number);

  std::uint32_t kernelVersion() const { return kernel_version_; }
  bool isOpen() const { return handle_ != 0; }

 protected:
  std::atomic<DeviceHandle> handle_{0};
  Driver& owner_;
  std::uint32_t kernel_version_ = 0;
};

class DriverImpNT final : public DriverImp {
 public:
  // How often install-and-start is followed by another try to open the
  // device: a driver that starts without making its device is not retried
  // for ever.
  static constexpr int kInstallRounds = 2;

  using DriverImp::DriverImp;

  ErrorCode installAndStart() override;
  ErrorCode stopAndRemove() override;
  ErrorCode resetKernel(std::uint32_t flags) override;
  ErrorCode resetProcess(std::uint32_t process_id) override;
  ErrorCode openDevice(const char* cust_num, std::uint32_t flags) override;
  std::uint16_t getServiceState() override;

 private:
  // The device's path, "\\.\<service name>".
  const char* devicePath();
  // A request on a handle of its own when none is open (the resets).
  ErrorCode sendOnTemporaryHandle(KernelRequest& request, std::uint32_t number);
  // Opens the handle and sends the open request: its status, or nullopt
  // (last error set) when the device cannot be opened.
  std::optional<ErrorCode> tryOpen(const char* cust_num, std::uint32_t flags);

  BVC::String device_path_;
};

}  // namespace vemrel
