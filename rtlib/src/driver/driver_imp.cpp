// The device object: the kernel device's handle, the open with
// install-on-demand, the requests, and the driver service's control.
#include "driver/driver_imp.h"

#include <bvc/error_report.h>
#include <bvc/system_info.h>

#include "driver/driver.h"
#include "driver/driver_setup.h"
#include "platform/service_manager.h"
#include "platform/windows_errors.h"
#include "vemrel/vemrel.h"

namespace vemrel {
namespace {

constexpr const char* kStartPrompt =
    "A required kernel driver is currently not started! If you start the driver now, it will be automatically "
    "activated when the system is started. You can deactivate the driver in the 'Device Driver Control' in the "
    "'Control Panel'. You need local administrator rights to do this.\n\nShould the driver be started now?";

// The part of a service failure that names the system's error: 1058, the
// service is disabled.
constexpr ErrorCode kServiceDisabledPart = 0x422;

static_assert(kPortAccessUnderWayAtClose == BV_CLOSE_PORT_ACCESS_UNDER_WAY);

// Reads the system's last error at the moment it is called, so it has to follow the failed call
// directly, before another system call replaces the value.
ErrorCode lastSystemError(ErrorCode constant) { return BVC::codeWithSystemError(constant, platform::LastError()); }

}  // namespace

DriverImp::~DriverImp() {
  if (const DeviceHandle handle = handle_.exchange(0); handle != 0) closeKernelDevice(handle);
}

ErrorCode DriverImp::resetProcess(std::uint32_t) { return kFunctionNotAvailable; }

ErrorCode DriverImp::openDevice(const char*, std::uint32_t) { return kFunctionNotAvailable; }

// The handle goes before the device closes: a request of another thread
// meanwhile (a host polling a callback's state while the tray closes the
// driver) finds none, or fails on the closed device. A close that could not
// end an access of the ports is closed all the same, and says so.
ErrorCode DriverImp::closeDevice() {
  // The exchange reads and clears the handle in one step: of two threads closing at once, one gets
  // the handle and closes it, the other gets 0 and answers kCannotCloseKernel.
  const DeviceHandle handle = handle_.exchange(0);
  if (handle == 0) return kCannotCloseKernel;
  if (!closeKernelDevice(handle) && platform::LastError() == platform::kErrorBusy) return kPortAccessUnderWayAtClose;
  return 0;
}

ErrorCode DriverImp::sendKernelRequest(KernelRequest& request, std::uint32_t number) {
  // Loaded once, so that the test and the call below use the same value even if closeDevice clears
  // the member in between.
  const DeviceHandle handle = handle_.load();
  if (handle == 0) return kNoDeviceOpen;
  const std::uint32_t code = deviceControlCode(number);
  // Word 0 is overwritten here with the control code, which is why callers put their arguments in
  // words 1 and up.
  request.words[0] = code;
  // Two kinds of failure are kept apart: a call that went through answers with the status the
  // request carries back, while a call that failed itself gives a code built from the system's
  // error, which is also reported.
  if (kernelDeviceIoControl(handle, code, request)) return request.status();
  const ErrorCode failure = lastSystemError(kDeviceIoFailed);
  BVC::reportError(failure, "Device I/O failed", "driverimp", __LINE__);
  return failure;
}

// Built on first use and kept: a driver named "X" with the default service name gives
// \\.\Brenvo-X.
const char* DriverImpNT::devicePath() {
  if (device_path_.isEmpty()) {
    device_path_ = "\\\\.\\";
    device_path_ += owner_.getServiceName();
  }
  return device_path_.text();
}

ErrorCode DriverImpNT::installAndStart() {
  DriverSetup setup(owner_.getServiceName());
  return setup.install(owner_.getDisplayName(), owner_.kernelFile(), true);
}

ErrorCode DriverImpNT::stopAndRemove() {
  DriverSetup setup(owner_.getServiceName());
  return setup.remove(true);
}

// Uses the open handle if there is one; otherwise opens the device for this one request and closes
// it again. The temporary open sends no kRequestOpen, so kernel_version_ stays as it was. The
// result is the request's status, not that of the close.
ErrorCode DriverImpNT::sendOnTemporaryHandle(KernelRequest& request, std::uint32_t number) {
  if (handle_ != 0) return sendKernelRequest(request, number);
  handle_ = openKernelDevice(devicePath());
  if (handle_ == 0) return lastSystemError(kFunctionNotAvailable);
  const ErrorCode status = sendKernelRequest(request, number);
  closeDevice();
  return status;
}

ErrorCode DriverImpNT::resetKernel(std::uint32_t flags) {
  KernelRequest request;
  request.words[1] = flags;
  return sendOnTemporaryHandle(request, kRequestResetKernel);
}

ErrorCode DriverImpNT::resetProcess(std::uint32_t process_id) {
  KernelRequest request;
  request.words[1] = process_id;
  return sendOnTemporaryHandle(request, kRequestResetProcess);
}

// An empty result means that no handle could be opened, and the caller then reads the last system
// error to learn why. A value means the device was there: 0, or the code with which the open
// request failed, after which the handle is closed again.
std::optional<ErrorCode> DriverImpNT::tryOpen(const char* cust_num, std::uint32_t flags) {
  handle_ = openKernelDevice(devicePath());
  if (handle_ == 0) return std::nullopt;
  const BVC::SystemRecord& system = BVC::systemRecord();
  KernelRequest request;
  request.words[1] = owner_.getOsType();
  request.words[2] = flags;
  request.words[3] = system.lowest_application_address;
  request.words[4] = system.highest_application_address;
  request.words[5] = reinterpret_cast<std::uintptr_t>(cust_num);
  const ErrorCode status = sendKernelRequest(request, kRequestOpen);
  if (status != 0) {
    closeDevice();
    return status;
  }
  // Word 2 carried the flags on the way in and holds the kernel's version on the way back, so it
  // is read only after a status of 0.
  kernel_version_ = static_cast<std::uint32_t>(request.words[2]);
  return 0;
}

ErrorCode DriverImpNT::openDevice(const char* cust_num, std::uint32_t flags) {
  for (int round = 0;; ++round) {
    if (const std::optional<ErrorCode> opened = tryOpen(cust_num, flags)) return *opened;
    const std::uint32_t system_error = platform::LastError();
    // Only a missing device leads to an installation; another error, such as denied access, ends
    // the open at once. Up to kInstallRounds installations are made, each followed by a new
    // attempt to open.
    if (system_error != platform::kErrorFileNotFound || round == kInstallRounds) {
      return BVC::codeWithSystemError(kDeviceOpenFailed, system_error);
    }
    if ((flags & Driver::kNoInstall) != 0) return kDeviceMissingNoInstall;
    if (round == 0 && !owner_.confirm(kStartPrompt)) return kDeviceStartDeclined;
    ErrorCode started = installAndStart();
    // The mask keeps the top two bits and the low twelve: 0x10070422 becomes 0x422 and is tried
    // once more, while 0x80070422 becomes 0x80000422 and is not.
    if ((started & 0xC0000FFF) == kServiceDisabledPart) started = installAndStart();
    if (started != 0) return started;
  }
}

std::uint16_t DriverImpNT::getServiceState() {
  const auto manager = platform::ServiceControlManager::Open(platform::kScManagerQueryLockStatus);
  if (manager == nullptr) return kServiceStateUnknown;
  const auto service = manager->OpenService(owner_.getServiceName().text(), platform::kServiceQueryStatus);
  // A service that cannot be opened, for instance because it is not installed, counts as stopped;
  // a service manager that cannot be reached gives the unknown state instead.
  if (service == nullptr) return kServiceStateStopped;
  platform::ServiceStatus status;
  if (!service->QueryStatus(status)) return kServiceStateUnknown;
  switch (status.current_state) {
    case platform::kServiceRunning: return kServiceStateRunning;
    case platform::kServiceStopped: return kServiceStateStopped;
    case platform::kServicePaused: return kServiceStatePaused;
    case platform::kServiceStartPending:
    case platform::kServiceStopPending:
    case platform::kServiceContinuePending:
    case platform::kServicePausePending: return kServiceStatePending;
    default: return kServiceStateUnknown;
  }
}

}  // namespace vemrel
