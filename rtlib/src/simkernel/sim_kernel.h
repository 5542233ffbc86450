// SimKernel: the kernel-mode real-time driver simulated inside the library.
// It serves the device of a running driver service, answers each request by
// the range of numbers it belongs to, writes results only through pointers
// it has checked, and keeps the test controls of the "svc" configuration
// route (vemrel/sim_kernel_controls.h). One per process, as the kernel is
// one per machine for the processes that use it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error_codes.h"
#include "base/kernel_request.h"
#include "simkernel/kernel_device.h"
#include "simkernel/sim_callbacks.h"
#include "simkernel/sim_clocks.h"
#include "simkernel/sim_events.h"
#include "simkernel/sim_kernel_code.h"
#include "simkernel/sim_port_space.h"
#include "simkernel/sim_shared_memory.h"
#include "simkernel/sim_threads.h"
#include "simkernel/sim_timers.h"
#include "vemrel/sim_kernel_controls.h"

namespace vemrel {

class SimKernel {
 public:
  static SimKernel& instance();

  // The device seam (kernel_device.h).
  DeviceHandle openDevice(std::string_view path);
  bool ioControl(DeviceHandle device, std::uint32_t code, KernelRequest& request);
  bool closeDevice(DeviceHandle device);

  // Forgets the test controls and the logs; open devices stay open.
  void resetControls();
  // The control kSimForceFailure, also while no device is open.
  void forceFailure(const SimForcedFailure& failure);
  std::uint32_t openDeviceCount() const;
  bool active() const;

  // The ports that the I/O requests and kernel-mode routines reach: the
  // simulated port space unless a test installed another backend (not
  // owned; null restores the port space).
  PortBackend& ports() { return *port_backend_.load(std::memory_order_acquire); }
  void setPortBackend(PortBackend* backend) {
    port_backend_.store(backend != nullptr ? backend : &port_space_, std::memory_order_release);
  }
  SimPortSpace& portSpace() { return port_space_; }

  // The kernel's services that kernel-mode code and tests reach directly.
  SimEvents& events() { return events_; }
  SimThreads& threads() { return threads_; }
  const SimKernelCode& kernelCode() const { return kernel_code_; }
  SimClocks& clocks() { return clocks_; }
  SimTimers& timers() { return timers_; }

 private:
  struct OpenDevice {
    std::uintptr_t customer = 0;  // the pCustNum pointer of the open request
  };
  using Handler = ErrorCode (SimKernel::*)(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  struct RequestRange {
    std::uint32_t first;
    std::uint32_t last;
    Handler serve;
    // A service with a lock of its own is served without the kernel's lock,
    // so that its requests may wait (events, callback threads).
    bool own_lock = false;
  };
  static const RequestRange kRanges[];

  SimKernel() = default;
  // nullopt when the request belongs to no range (the device refuses it).
  const RequestRange* rangeOf(std::uint32_t number) const;
  std::optional<SimForcedFailure> forcedFailure(std::uint32_t number);

  ErrorCode serveDriver(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveLater(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveDebug(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveDeviceLists(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveFunctions(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveEvents(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveKernelCode(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveIoPorts(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveClocks(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveTimers(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveCallBacks(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveThreadsAndMemory(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  // The "svc" configuration route: the test controls under SIM_KERNEL_SVC.
  ErrorCode serveControl(bool set, std::uint32_t type, std::uintptr_t data);
  static bool isControlRequest(std::uint32_t number, const KernelRequest& request);
  // With the lock held.
  void addFailure(const SimForcedFailure& failure);

  mutable std::mutex mutex_;
  std::map<DeviceHandle, OpenDevice> devices_;
  DeviceHandle next_handle_ = 0x100;
  bool active_ = false;
  std::uint32_t version_ = 0x8119;
  std::vector<SimForcedFailure> failures_;
  SimRequestLog request_log_{};
  bool io_range_granted_ = false;
  SimPortSpace port_space_;
  std::atomic<PortBackend*> port_backend_{&port_space_};
  SimEvents events_;
  SimCallbacks callbacks_;
  SimKernelCode kernel_code_;
  SimThreads threads_;
  SimClocks clocks_;
  SimSharedMemory shared_memory_;
  SimTimers timers_{callbacks_, events_};
};

}  // namespace vemrel
