// TracerMgr ("TracerMgr"): carries a tool program's calls to the kernel
// driver's driver-stack tracer (requests 560 to 566). Only the driver's
// reduced open, the trace viewer's, makes it.
#pragma once

#include "driver/manager.h"

namespace vemrel {

class TracerMgr final : public ManagerInstance<TracerMgr> {
 public:
  static constexpr const char* kName = "TracerMgr";
  static constexpr ErrorCode kNumber = 0x1a;

  explicit TracerMgr(Driver* driver) : ManagerInstance(driver) {}
};

}  // namespace vemrel
