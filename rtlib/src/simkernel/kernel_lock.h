// The locks of the simulated kernel that its requests hold: taken only
// through KernelLock, which a processor fault's jump out of the request
// releases too (platform/processor_exceptions.h), so that a fault beneath a
// request (a platform call, a parser) never leaves the kernel held and the
// next request, the close and the process's end waiting for ever.
#pragma once

#include <mutex>

#include "platform/processor_exceptions.h"

namespace vemrel {

using KernelMutex = platform::FaultReleasedMutex<std::mutex>;
using KernelLock = platform::FaultReleasedLock<KernelMutex>;

}  // namespace vemrel
