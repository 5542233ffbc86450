// The kernel-callable functions of the simulated kernel.
#include "simkernel/sim_kernel_functions.h"

#include <algorithm>
#include <optional>
#include <string>

#include "simkernel/user_memory.h"

namespace vemrel {
namespace {

constexpr std::size_t kMaxFunctionName = 63;

// By the managers that register them: driver, clocks, I/O ports, shared
// memory, pipes, events and messages, quick mutexes, kernel code, timers,
// debug, ports.
constexpr std::string_view kKernelCallable[] = {
    "BV_throwException",
    "BV_getSystemTicks",     "BV_getSystemTime",       "BV_getMachineTime",   "BV_getAbsTime",
    "BV_getClock",           "BV_microDelay",
    "BV_readIoPort",         "BV_writeIoPort",         "BV_inpb",             "BV_inpw",
    "BV_inpd",               "BV_outpb",               "BV_outpw",            "BV_outpd",
    "BV_getSharedMem",       "BV_getPipe",             "BV_putPipe",
    "BV_setEvent",           "BV_resetEvent",          "BV_pulseEvent",       "BV_postMessage",
    "BV_requestQuickMutex",  "BV_releaseQuickMutex",
    "BV_enterQuietSection",  "BV_releaseQuietSection", "BV_execSyncFunction", "BV_memCpy",
    "BV_cancelTimer",        "BV_startTimer",          "BV_stopTimer",        "BV_setTimerResolution",
    "BV_showMessage",        "BV_logMessage",          "BV_dbgMessage",       "BV_beep",
    "BV_vdebugK",            "BV_vprintK",             "BV_execSystemCall",
    "BV_closePort",          "BV_getPortState",        "BV_setPortState",     "BV_recvPort",
    "BV_xmitPort",           "BV_installPortHandler",  "BV_removePortHandler", "BV_execPortCommand",
};

// The kernel address of the named function given its user address: the
// same address for a function with a counterpart, else 0.
std::uintptr_t kernelAddressOf(std::uintptr_t name_text, std::uintptr_t user_address) {
  const std::optional<std::string> name = readUserText(name_text, kMaxFunctionName);
  return name && isKernelCallable(*name) ? user_address : 0;
}

}  // namespace

bool isKernelCallable(std::string_view name) {
  return std::find(std::begin(kKernelCallable), std::end(kKernelCallable), name) != std::end(kKernelCallable);
}

ErrorCode serveKernelFunctions(std::uint32_t number, KernelRequest& request) {
  switch (number) {
    case 389:  // 1 the name, 2 the user address
      request.words[1] = kernelAddressOf(request.words[1], request.words[2]);
      return 0;
    case 468:  // 1 the library, 2 the name, 3 the user address, 4 the ordinal
      if (!readUserText(request.words[1], 259)) return badParam(1);
      request.words[1] = kernelAddressOf(request.words[2], request.words[3]);
      return 0;
    default:
      return kFunctionNotAvailable;
  }
}

}  // namespace vemrel
