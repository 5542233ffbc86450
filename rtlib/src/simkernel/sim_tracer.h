// The simulated kernel's driver-stack tracer (requests 560 to 566): it has
// no driver stacks to watch, so the hook and the watches are taken as done
// and the enumerations find nothing; tracer nodes are numbered handles that
// a removal gives up.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>

#include "base/error_codes.h"
#include "base/kernel_request.h"

namespace vemrel {

class SimTracer {
 public:
  ErrorCode serve(std::uint32_t number, KernelRequest& request);

 private:
  std::mutex mutex_;
  std::set<KernelHandle> nodes_;
  KernelHandle next_node_ = 0x5000;
};

}  // namespace vemrel
