// The device of the kernel-mode real-time driver as the library reaches it:
// what CreateFile on "\\.\<service name>", DeviceIoControl and CloseHandle do
// with it. The simulated kernel serves it inside the library, since a
// kernel-mode routine of the caller runs in the caller's process.
#pragma once

#include <cstdint>

#include "base/kernel_request.h"

namespace vemrel {

using DeviceHandle = std::uint32_t;  // 0: none

// 0 with the thread's last error (kErrorFileNotFound while the driver's
// service does not run) when the device cannot be opened.
DeviceHandle openKernelDevice(const char* path);
// One request in place; false with the last error when the device refuses
// it (an unknown handle, a code no driver serves).
bool kernelDeviceIoControl(DeviceHandle device, std::uint32_t code, KernelRequest& request);
// False with the last error kErrorInvalidHandle for an unknown handle; false
// with kErrorBusy when the device closed but an access of the ports it
// used could not be ended (its close's failure to report).
bool closeKernelDevice(DeviceHandle device);
// For the driver's last close that a processor fault cut short: the ports'
// session ends and the declared off state goes to the ports, as the close
// would have done; the devices stay as the fault left them.
void putKernelPortsOffAfterFault();

}  // namespace vemrel
