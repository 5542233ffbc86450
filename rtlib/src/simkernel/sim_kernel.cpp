// The simulated kernel's devices, request dispatch and logs.
#include "simkernel/sim_kernel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/port_write_gate.h"
#include "platform/service_manager.h"
#include "image/rtx_errors.h"
#include "simkernel/sim_kernel_functions.h"
#include "simkernel/user_memory.h"
#include "platform/windows_errors.h"

namespace vemrel {
namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";
constexpr std::uint32_t kCreateCallBack = 416;
constexpr std::uintptr_t kKernelModeCallBack = 0x4;
constexpr std::uint32_t kRequestRegisterFunction = 468;
constexpr std::size_t kLongestLibraryName = 259;
constexpr std::size_t kLongestFunctionName = 63;
// A kernel-mode routine takes microseconds; one still under way after this is stuck.
constexpr auto kKernelRoutineEndWait = std::chrono::seconds(1);
// The thread cleaner's hold comes at a time of its own after every open,
// and its release with every deactivation: neither is logged nor made to
// fail, so that the log shows the requests of the calls alone.
constexpr bool isCleanerRequest(std::uint32_t number) { return number == 404 || number == 407; }

bool serviceRuns(std::string_view name) {
  const auto manager = platform::ServiceControlManager::Open(platform::kScManagerConnect);
  const auto service = manager != nullptr ? manager->OpenService(name, platform::kServiceQueryStatus) : nullptr;
  platform::ServiceStatus status;
  return service != nullptr && service->QueryStatus(status) && status.current_state == platform::kServiceRunning;
}

void appendToLog(SimRequestLog& log, std::uint32_t number) {
  if (log.count < kSimLogEntries) {
    log.numbers[log.count] = number;
  } else {
    std::move(log.numbers + 1, log.numbers + kSimLogEntries, log.numbers);
    log.numbers[kSimLogEntries - 1] = number;
  }
  ++log.count;
}

}  // namespace

// Every range of request numbers the library sends; a range whose service
// has not joined the kernel yet answers FUNCTION_NOT_AVAILABLE.
const SimKernel::RequestRange SimKernel::kRanges[] = {
    {259, 267, &SimKernel::serveDriver},  // open, activation, configuration, resets
    {273, 276, &SimKernel::serveIoPorts},  // I/O ports and resources
    {288, 303, &SimKernel::serveEvents, true},            // events, quick mutexes, message ring
    {304, 314, &SimKernel::serveNotAvailable},   // interrupts
    {322, 333, &SimKernel::serveTimers, true},  // timers
    {358, 358, &SimKernel::serveIoPorts},  // bus data
    {362, 362, &SimKernel::serveKernelCode, true},  // kernel memory copy
    {363, 363, &SimKernel::serveIoPorts},  // bus data
    {369, 379, &SimKernel::serveClocks, true},  // clocks, busy-wait delay
    {384, 386, &SimKernel::serveKernelCode, true},  // kernel code
    {387, 387, &SimKernel::serveNotAvailable},   // quiet sections
    {388, 388, &SimKernel::serveKernelCode, true},  // running kernel code
    {389, 389, &SimKernel::serveFunctions},  // kernel addresses of kernel-callable functions
    {390, 390, &SimKernel::serveQuietSection},  // quiet sections
    {391, 391, &SimKernel::serveKernelCode, true},  // synchronous execution
    {400, 407, &SimKernel::serveThreadsAndMemory, true},  // priorities, shared memory, cleaners
    {416, 421, &SimKernel::serveCallBacks, true},         // callbacks
    {432, 438, &SimKernel::serveDebug},   // trace channel, tone, system calls
    {464, 467, &SimKernel::serveModules, true},  // kernel modules
    {468, 468, &SimKernel::serveFunctions},  // registration of kernel-callable functions
    {481, 488, &SimKernel::servePorts},   // ports
    {495, 495, &SimKernel::serveDeviceLists},  // network devices
    {560, 566, &SimKernel::serveTracer, true},  // tracer
};

SimKernel& SimKernel::instance() {
  // Never destroyed: the library's process detach closes its device after
  // the process's static objects are gone.
  static SimKernel* const kernel = new SimKernel();
  return *kernel;
}

DeviceHandle SimKernel::openDevice(std::string_view path) {
  if (path.substr(0, kDevicePrefix.size()) != kDevicePrefix || !serviceRuns(path.substr(kDevicePrefix.size()))) {
    platform::SetLastError(platform::kErrorFileNotFound);
    return 0;
  }
  const KernelLock lock(mutex_);
  if (devices_.empty()) {
    if (!setUpPorts(path.substr(kDevicePrefix.size()))) {
      platform::SetLastError(platform::kErrorGenFailure);
      return 0;
    }
    port_session_ = platform::OpenPortSession();
  }
  const DeviceHandle handle = next_handle_;
  next_handle_ += 4;
  devices_[handle] = {};
  return handle;
}

bool SimKernel::closeDevice(DeviceHandle device) {
  {
    const KernelLock lock(mutex_);
    if (devices_.erase(device) == 0) {
      platform::SetLastError(platform::kErrorInvalidHandle);
      return false;
    }
  }
  {
    const KernelLock lock(mutex_);
    if (quiet_holder_ == device) endQuietMode();
  }
  timers_.deviceClosed(device);
  callbacks_.deviceClosed(device);
  // No timer fires any more, but a routine it started just before may still
  // write to the device's memory and the ports: they go once it has ended.
  // One that does not end keeps them, leaked rather than pulled away under it.
  const bool routines_ended = callbacks_.waitForKernelRoutines(kKernelRoutineEndWait);
  if (!routines_ended) std::fputs("vemrel: a kernel-mode routine still runs at close; its memory stays mapped\n", stderr);
  modules_.deviceClosed(device);
  threads_.deviceClosed(device);
  events_.deviceClosed(device);
  const bool accesses_ended = closePorts(routines_ended);
  if (routines_ended) {
    shared_memory_.deviceClosed(device);
    startCleanWhenUnused();
  }
  if (!accesses_ended) platform::SetLastError(platform::kErrorBusy);
  return accesses_ended;
}

void SimKernel::startCleanWhenUnused() {
  {
    const KernelLock lock(mutex_);
    if (!devices_.empty()) return;
  }
  modules_.forgetRegistrations();
  kernel_code_.releaseAll();
  timers_.endThreadsWhenUnused();
}

bool SimKernel::ioControl(DeviceHandle device, std::uint32_t code, KernelRequest& request) {
  KernelLock lock(mutex_);
  const auto open = devices_.find(device);
  if (open == devices_.end()) {
    platform::SetLastError(platform::kErrorInvalidHandle);
    return false;
  }
  const std::int32_t number = requestNumberOf(code);
  if (number < 0) {
    platform::SetLastError(platform::kErrorInvalidFunction);
    return false;
  }
  const auto unsigned_number = static_cast<std::uint32_t>(number);
  if (!isControlRequest(unsigned_number, request) && !isCleanerRequest(unsigned_number)) {
    appendToLog(request_log_, unsigned_number);
    if (const std::optional<SimForcedFailure> failure = forcedFailure(unsigned_number)) {
      if (failure->system_error != 0) {
        platform::SetLastError(failure->system_error);
        return false;
      }
      request.words[0] = failure->status;
      return true;
    }
  }
  const RequestRange* range = rangeOf(unsigned_number);
  if (range == nullptr) {
    platform::SetLastError(platform::kErrorInvalidFunction);
    return false;
  }
  if (range->own_lock) lock.unlock();
  request.words[0] = (this->*range->serve)(device, unsigned_number, request);
  return true;
}

const SimKernel::RequestRange* SimKernel::rangeOf(std::uint32_t number) const {
  for (const RequestRange& range : kRanges) {
    if (number >= range.first && number <= range.last) return &range;
  }
  return nullptr;
}

std::optional<SimForcedFailure> SimKernel::forcedFailure(std::uint32_t number) {
  const auto failure = std::find_if(failures_.begin(), failures_.end(),
                                    [number](const SimForcedFailure& f) { return f.request == number; });
  if (failure == failures_.end()) return std::nullopt;
  if (failure->passes > 0) {
    --failure->passes;
    return std::nullopt;
  }
  const SimForcedFailure taken = *failure;
  if (failure->times == 1) {
    failures_.erase(failure);
  } else if (failure->times > 1) {
    --failure->times;
  }
  return taken;
}

ErrorCode SimKernel::serveNotAvailable(DeviceHandle, std::uint32_t, KernelRequest&) { return kFunctionNotAvailable; }

// No speaker and no kernel trace writer here: the trace channel's blocks
// and the tone are taken as done. There are no system files whose functions
// the kernel could call, so a system call is not available: answering it
// as done would report a call that never happened.
ErrorCode SimKernel::serveDebug(DeviceHandle, std::uint32_t number, KernelRequest&) {
  return number == 432 || number == 436 ? ErrorCode{0} : kFunctionNotAvailable;
}

// Nothing here opens a port, so no kernel port handle is known.
ErrorCode SimKernel::servePorts(DeviceHandle, std::uint32_t, KernelRequest&) { return kInvalidHandle; }

ErrorCode SimKernel::serveTracer(DeviceHandle, std::uint32_t number, KernelRequest& request) {
  return tracer_.serve(number, request);
}

ErrorCode SimKernel::serveFunctions(DeviceHandle, std::uint32_t number, KernelRequest& request) {
  // The registration as the modules' imports are bound by it.
  std::optional<std::string> library;
  std::optional<std::string> name;
  if (number == kRequestRegisterFunction) {
    library = readUserText(request.words[1], kLongestLibraryName);
    name = readUserText(request.words[2], kLongestFunctionName);
  }
  const auto ordinal = static_cast<std::uint16_t>(request.words[4]);
  const ErrorCode status = serveKernelFunctions(number, request);
  if (status == 0 && library && name) modules_.registerFunction(*library, *name, ordinal, request.words[1]);
  return status;
}

ErrorCode SimKernel::serveModules(DeviceHandle device, std::uint32_t number, KernelRequest& request) {
  return modules_.serve(device, number, request);
}

ErrorCode SimKernel::serveQuietSection(DeviceHandle device, std::uint32_t, KernelRequest& request) {
  if (request.words[1] == 0) {
    if (quiet_holder_ == 0) return kFunctionNotAvailable;
    endQuietMode();
    return 0;
  }
  if (quiet_holder_ != 0) return kDeviceAlreadyUsed;
  quiet_holder_ = device;
  timers_.holdDispatch(true);
  return 0;
}

void SimKernel::endQuietMode() {
  quiet_holder_ = 0;
  timers_.holdDispatch(false);
}

ErrorCode SimKernel::serveThreadsAndMemory(DeviceHandle device, std::uint32_t number, KernelRequest& request) {
  switch (number) {
    case 402:
    case 403:
    case 405:
    case 406:
      return shared_memory_.serve(device, number, request);
    default:
      return threads_.serve(device, number, request);
  }
}

ErrorCode SimKernel::serveEvents(DeviceHandle device, std::uint32_t number, KernelRequest& request) {
  return events_.serve(device, number, request);
}

ErrorCode SimKernel::serveKernelCode(DeviceHandle, std::uint32_t number, KernelRequest& request) {
  return kernel_code_.serve(number, request);
}

ErrorCode SimKernel::serveClocks(DeviceHandle, std::uint32_t number, KernelRequest& request) {
  return clocks_.serve(number, request);
}

ErrorCode SimKernel::serveTimers(DeviceHandle device, std::uint32_t number, KernelRequest& request) {
  return timers_.serve(device, number, request);
}

ErrorCode SimKernel::serveCallBacks(DeviceHandle device, std::uint32_t number, KernelRequest& request) {
  // A kernel-mode callback names its routine by the block it was loaded into.
  if (number == kCreateCallBack && (request.words[3] & kKernelModeCallBack) != 0) {
    // A module's routine is IA-32 code, which this machine cannot run.
    if (modules_.holdsAddress(request.words[1])) return BVERROR_CANNOT_EXECUTE_RTX_CALL;
    request.words[1] = kernel_code_.routineAt(request.words[1]);
  }
  return callbacks_.serve(device, number, request);
}

void SimKernel::resetControls() {
  const KernelLock lock(mutex_);
  version_ = 0x8119;
  failures_.clear();
  request_log_ = {};
  io_range_granted_ = false;
  port_space_.reset();
  // The next first open reads the machine's set-up again.
  port_space_.configureMachine(SimMachine::defaultConfig());
  registry_machine_.reset();
}

void SimKernel::forceFailure(const SimForcedFailure& failure) {
  const KernelLock lock(mutex_);
  addFailure(failure);
}

void SimKernel::addFailure(const SimForcedFailure& failure) {
  if (failure.request == 0) {
    failures_.clear();
  } else {
    failures_.push_back(failure);
  }
}

std::uint32_t SimKernel::openDeviceCount() const {
  const KernelLock lock(mutex_);
  return static_cast<std::uint32_t>(devices_.size());
}

bool SimKernel::active() const {
  const KernelLock lock(mutex_);
  return active_;
}

DeviceHandle openKernelDevice(const char* path) { return SimKernel::instance().openDevice(path != nullptr ? path : ""); }

bool kernelDeviceIoControl(DeviceHandle device, std::uint32_t code, KernelRequest& request) {
  return SimKernel::instance().ioControl(device, code, request);
}

bool closeKernelDevice(DeviceHandle device) { return SimKernel::instance().closeDevice(device); }

void putKernelPortsOffAfterFault() { SimKernel::instance().putPortsOffAfterFault(); }

}  // namespace vemrel
