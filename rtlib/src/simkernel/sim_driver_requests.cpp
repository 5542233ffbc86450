// The simulated kernel's answers to the driver object's requests (259-267)
// and the test controls of its "svc" configuration route.
#include <strings.h>

#include "simkernel/sim_kernel.h"
#include "simkernel/user_memory.h"

namespace vemrel {
namespace {

// Longer manager names are no name the route knows.
constexpr std::size_t kMaxManagerName = 64;

// A name that cannot be read simply counts as no match here; serveDriver answers the same case
// with badParam(1).
bool isControlName(std::uintptr_t text) {
  const std::optional<std::string> name = readUserText(text, kMaxManagerName);
  return name && strcasecmp(name->c_str(), SIM_KERNEL_SVC) == 0;
}

// The type of value fixes how many bytes the caller must supply. A failed copy names parameter 3
// because data comes from word 3 of the request.
template <class Value>
ErrorCode readArgument(Value& value, std::uintptr_t data) {
  return copyFromUser(&value, data, sizeof value) ? 0 : badParam(3);
}

template <class Value>
ErrorCode writeResult(std::uintptr_t data, const Value& value) {
  return copyToUser(data, &value, sizeof value) ? 0 : badParam(3);
}

}  // namespace

// The number is tested first, so word 1 is read as text only for the two configuration requests;
// elsewhere it can hold something else, such as the flag of the activate request.
bool SimKernel::isControlRequest(std::uint32_t number, const KernelRequest& request) {
  return (number == kRequestGetConfig || number == kRequestSetConfig) && isControlName(request.words[1]);
}

ErrorCode SimKernel::serveDriver(DeviceHandle device, std::uint32_t number, KernelRequest& request) {
  switch (number) {
    // Both resets succeed without changing anything, so the version, port values, log and I/O
    // grant set through the controls survive them.
    case kRequestResetKernel:
    case kRequestResetProcess:
      return 0;
    case kRequestActivate:
      active_ = request.words[1] != 0;
      return 0;
    case kRequestOpen:
      devices_[device].customer = request.words[5];
      // The reply carries version_, so a value stored through kSimVersion shows from the next open
      // on.
      request.words[2] = version_;
      return 0;
    case kRequestGetConfig:
    case kRequestSetConfig: {
      const std::optional<std::string> name = readUserText(request.words[1], kMaxManagerName);
      if (!name) return badParam(1);
      if (strcasecmp(name->c_str(), SIM_KERNEL_SVC) != 0) return kFunctionNotAvailable;
      return serveControl(number == kRequestSetConfig, static_cast<std::uint32_t>(request.words[2]),
                          request.words[3]);
    }
    default:
      return kFunctionNotAvailable;
  }
}

// The request number has become set, and data is the caller's address for either direction. An
// unknown type is badParam(2) because the type travels in word 2.
ErrorCode SimKernel::serveControl(bool set, std::uint32_t type, std::uintptr_t data) {
  switch (type) {
    case kSimVersion:
      return set ? readArgument(version_, data) : writeResult(data, version_);
    case kSimPortInput: {
      SimPortValue port{};
      // Even a get reads the record first, since its port and size choose what to read; the same
      // record then goes back with the value filled in.
      if (const ErrorCode status = readArgument(port, data); status != 0) return status;
      if (port.size != 1 && port.size != 2 && port.size != 4) return badParam(3);
      if (set) {
        port_space_.inject(port.port, port.value, port.size);
        return 0;
      }
      port.value = port_space_.read(port.port, port.size);
      return writeResult(data, port);
    }
    case kSimPortWrites:
      // Clearing needs no argument, so data is not looked at and may be zero.
      if (set) {
        port_space_.clearWrites();
        return 0;
      }
      return writeResult(data, port_space_.recentWrites());
    case kSimGrantIoRange: {
      // The flag is widened to 32 bits so that a get writes as many bytes as a set reads.
      if (!set) return writeResult(data, std::uint32_t{io_range_granted_});
      std::uint32_t grant = 0;
      if (const ErrorCode status = readArgument(grant, data); status != 0) return status;
      io_range_granted_ = grant != 0;
      return 0;
    }
    case kSimMachineConfig: {
      if (!set) return writeResult(data, port_space_.machineConfig());
      SimMachineConfig config{};
      if (const ErrorCode status = readArgument(config, data); status != 0) return status;
      port_space_.configureMachine(config);
      return 0;
    }
    case kSimMachineState: {
      if (!set) return writeResult(data, port_space_.machineState());
      SimMachineState state{};
      if (const ErrorCode status = readArgument(state, data); status != 0) return status;
      // Only the position is taken from the record; its other fields have no effect on a set.
      port_space_.placeMachine(state.position);
      return 0;
    }
    case kSimRequestLog:
      if (set) {
        request_log_ = {};
        return 0;
      }
      return writeResult(data, request_log_);
    case kSimForceFailure: {
      // Forced failures can be added but not read back, so a get is refused before data is
      // touched.
      if (!set) return kFunctionNotAvailable;
      SimForcedFailure failure{};
      if (const ErrorCode status = readArgument(failure, data); status != 0) return status;
      addFailure(failure);
      return 0;
    }
    default:
      return badParam(2);
  }
}

}  // namespace vemrel
