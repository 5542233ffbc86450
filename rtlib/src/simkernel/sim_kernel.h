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
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_codes.h"
#include "base/kernel_request.h"
#include "platform/process_claim.h"
#include "simkernel/kernel_device.h"
#include "simkernel/kernel_lock.h"
#include "simkernel/parallel_port_backend.h"
#include "simkernel/sim_callbacks.h"
#include "simkernel/sim_clocks.h"
#include "simkernel/sim_events.h"
#include "simkernel/sim_kernel_code.h"
#include "simkernel/sim_kernel_modules.h"
#include "simkernel/sim_port_space.h"
#include "simkernel/sim_shared_memory.h"
#include "simkernel/sim_threads.h"
#include "simkernel/sim_timers.h"
#include "simkernel/sim_tracer.h"
#include "vemrel/sim_kernel_controls.h"

namespace vemrel {

class SimKernel {
 public:
  static SimKernel& instance();

  // The device seam (kernel_device.h).
  DeviceHandle openDevice(std::string_view path);
  bool ioControl(DeviceHandle device, std::uint32_t code, KernelRequest& request);
  // False with the last error kErrorInvalidHandle for a handle no device
  // has; false with kErrorBusy, the device closed all the same, when its
  // close as the last one could not end an access of the ports (closePorts).
  bool closeDevice(DeviceHandle device);

  // Forgets the test controls and the logs and puts the default machine
  // behind the ports; open devices stay open.
  void resetControls();
  // The control kSimForceFailure, also while no device is open.
  void forceFailure(const SimForcedFailure& failure);
  std::uint32_t openDeviceCount() const;
  bool active() const;

  // Every access of the kernel's ports passes here, from every path (the
  // I/O requests, the direct path, kernel-mode routines): counted through
  // the port-write gate (platform/port_write_gate.h), which drops a write of
  // a routine whose session ended and every write once the process dies of
  // a signal. The ports are the simulated port space, with the real
  // parallel port in front of it while one is in use (below), unless a test
  // installed another backend (setPortBackend: not owned; null restores the
  // default).
  std::uint32_t readPort(std::uint16_t port, unsigned size);
  void writePort(std::uint16_t port, std::uint32_t value, unsigned size);
  void setPortBackend(PortBackend* backend);
  SimPortSpace& portSpace() { return port_space_; }
  // Why the real parallel port that the configuration asked for could not
  // be used (the last device open failed for it); empty when it could.
  std::string portError() const;
  // A real parallel port carries the machine's ports: a motor follows the steps.
  bool realPortInUse() const;
  // The bytes that put the program's outputs off, written as the last device
  // closes, however it closes (vemrel.h, BV_CONFIG_OFF_STATE), and on a real
  // port also should the process die of a signal first; replaces the
  // declaration before. kNoDeviceOpen while no device is open; the data
  // argument's error (badParam(2)) for a byte whose port is no output
  // register of the ports the session claimed (the real port's while one is
  // in use, else the simulated machine's), which holds no output of the
  // program's: the declaration before stays.
  ErrorCode declareOffState(std::vector<PortByte> bytes);
  // The machine behind the ports for this process alone, until the last
  // device closes (vemrel.h, BV_CONFIG_CLAIM_MACHINE): 0 when claimed (or
  // already), kDeviceAlreadyUsed with the holder named while another
  // process holds it, kNoDeviceOpen while no device is open.
  ErrorCode claimMachine(std::string& holder);
  // The last close of the driver did not come to the ports (a processor
  // fault cut it short): the ports' session ends here, so that no routine
  // of it writes any more, and the declared off state goes to the ports it
  // used, as closePorts writes it; the declaration stays for the close
  // that may still come, which writes it once more. The devices, the real
  // port and the claim stay as they are. (A fault inside closePorts is that
  // close's own release's to end: finishPortsClose.)
  void putPortsOffAfterFault();

  // The kernel's services that kernel-mode code and tests reach directly.
  SimEvents& events() { return events_; }
  SimThreads& threads() { return threads_; }
  const SimKernelCode& kernelCode() const { return kernel_code_; }
  const SimKernelModules& modules() const { return modules_; }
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
  // Requests with nothing behind them here: interrupts, request 387.
  ErrorCode serveNotAvailable(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveDebug(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveDeviceLists(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveFunctions(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveModules(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  // Request 390: word 1 = 1 begins the quiet mode (no timer fires), 0 ends it.
  ErrorCode serveQuietSection(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  // With the lock held.
  void endQuietMode();
  ErrorCode serveEvents(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveKernelCode(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveIoPorts(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveClocks(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveTimers(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveCallBacks(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveThreadsAndMemory(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode servePorts(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  ErrorCode serveTracer(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  // The "svc" configuration route: the test controls under SIM_KERNEL_SVC.
  ErrorCode serveControl(bool set, std::uint32_t type, std::uintptr_t data);
  static bool isControlRequest(std::uint32_t number, const KernelRequest& request);
  // With the lock held.
  void addFailure(const SimForcedFailure& failure);
  // With the lock held, as the first device of the driver opens: the
  // machine's set-up and the real parallel port the configuration names.
  // False, with the reason in port_error_, when that port cannot be used.
  bool setUpPorts(std::string_view service_name);
  // With the lock held, for the real port the configuration names: false,
  // with the reason in port_error_, when real-time scheduling was asked for
  // and the host refuses it.
  bool realTimeForPort(const std::string& driver, const std::string& device);
  // As the last device closes: the ports' session ends, so that no routine
  // of it writes any more (one that runs on past the close among them), and
  // the declared off state goes to the ports the program used; the real
  // port and the machine's claim are given back when no kernel-mode routine
  // may still use them (routines_ended). False when an access of the ports
  // was still under way after the session end's wait: the real port is
  // kept, with the off state written to it directly.
  bool closePorts(bool routines_ended);
  // The last close's ports from the moment it takes them until its off bytes
  // are on them and the port and the claim are given back.
  struct PortsClose {
    std::uint32_t session = 0;
    std::vector<PortByte> off_state;
    PortBackend* used = nullptr;
    ParallelPortBackend* real_port = nullptr;  // the real port in use, if any
    std::unique_ptr<ParallelPortBackend> released;
    std::unique_ptr<platform::ProcessClaim> claim;
  };
  using PortsCloses = std::vector<std::unique_ptr<PortsClose>>;
  // closePorts from its session's end on, for a close of ports_closes_: the
  // session ended, the off bytes written, the real port and the claim given
  // back. Also the release of a processor fault that cut that close short
  // (after_fault), which writes the bytes once more: to a real port
  // directly (the fault may have left the lock of its accesses taken), and
  // not at all once another session holds the ports; nothing when the close
  // had ended. False as closePorts.
  bool finishPortsClose(const PortsClose* close, bool after_fault);
  // With the lock held: the close of ports_closes_, or end().
  PortsCloses::iterator findPortsClose(const PortsClose* close);
  // With the lock held: the close ends without giving its real port back,
  // which is kept for good (an access may still be inside it).
  void keepPortOfClose(PortsCloses::iterator close);
  // The write of a port through the gate, to the given backend.
  static void writeThrough(PortBackend& backend, std::uint16_t port, std::uint32_t value, unsigned size);
  // A real port's declared off state written to it directly, without the
  // lock of its accesses (one that never ended, or that a fault cut short,
  // may hold it), but through the gate as every write of a closer: never
  // after a fatal end's off bytes. True when written.
  static bool writeOffStateDirectly(ParallelPortBackend& port);
  // After a close: when no device is open any more, the registrations of
  // kernel-callable functions, the blocks of kernel code and the timers'
  // real-time threads go, so that the next open starts clean (its timer
  // threads under the scheduling it asks for).
  void startCleanWhenUnused();
  PortBackend& defaultPorts() { return real_port_ != nullptr ? static_cast<PortBackend&>(*real_port_) : port_space_; }

  mutable KernelMutex mutex_;
  std::map<DeviceHandle, OpenDevice> devices_;
  DeviceHandle next_handle_ = 0x100;
  bool active_ = false;
  std::uint32_t version_ = 0x8119;
  std::vector<SimForcedFailure> failures_;
  SimRequestLog request_log_{};
  bool io_range_granted_ = false;
  SimPortSpace port_space_;
  std::optional<SimMachineConfig> registry_machine_;  // the set-up the registry gave last
  std::unique_ptr<ParallelPortBackend> real_port_;
  // Real ports a close could not give back: an access that never ended may
  // still be inside them.
  std::vector<std::unique_ptr<ParallelPortBackend>> kept_ports_;
  std::vector<PortByte> off_state_;
  // The closes of the ports under way (closePorts), each until its port and
  // claim are given back: held here, not in the close's frames, so that a
  // processor fault in between leaves them to that close's release, which
  // ends it. One at a time, unless a close races another (a temporary
  // handle's) or a fault cut one short that no release could end (past the
  // guard's room), whose port stays here for good.
  PortsCloses ports_closes_;
  std::unique_ptr<platform::ProcessClaim> machine_claim_;
  std::string port_error_;
  PortBackend* test_ports_ = nullptr;
  // Loaded inside an access's pass and swapped before a session's end waits
  // for the accesses under way (both sequentially consistent): no access
  // reaches a backend the close gave back.
  std::atomic<PortBackend*> port_backend_{&port_space_};
  std::uint32_t port_session_ = 0;  // the ports' session of the open devices
  SimEvents events_;
  SimCallbacks callbacks_;
  SimKernelCode kernel_code_;
  SimKernelModules modules_;
  DeviceHandle quiet_holder_ = 0;  // the device whose quiet section is open; 0 none
  SimThreads threads_;
  SimClocks clocks_;
  SimSharedMemory shared_memory_;
  SimTimers timers_{callbacks_, events_};
  SimTracer tracer_;
};

}  // namespace vemrel
