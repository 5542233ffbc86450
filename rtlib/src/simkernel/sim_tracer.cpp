// The simulated kernel's tracer requests.
#include "simkernel/sim_tracer.h"

namespace vemrel {

ErrorCode SimTracer::serve(std::uint32_t number, KernelRequest& request) {
  const std::lock_guard lock(mutex_);
  switch (number) {
    case 560:  // create a node: 1 and 2 its values; back 1 the node
      nodes_.insert(next_node_);
      request.words[1] = next_node_++;
      return 0;
    case 561:  // remove a node: 1 the node
      return nodes_.erase(static_cast<KernelHandle>(request.words[1])) != 0 ? ErrorCode{0} : kInvalidHandle;
    case 562:  // device stacks, driver lists: 1-6 the values, 7 the caller's count; back 1 the count found
    case 563:
      request.words[1] = 0;
      return 0;
    case 564:  // hook in, hook out, a watch
    case 565:
    case 566:
      return 0;
    default:
      return kFunctionNotAvailable;
  }
}

}  // namespace vemrel
