// The managers of the library's services whose functions join the library
// later: each exists in its place of the driver's manager list with its
// name, its accessor's number and its error names, so that the driver
// creates, activates and deletes the full set in order. A service that
// joins replaces its alias here by its own manager class in its folder.
#pragma once

#include "driver/manager.h"
#include "driver/clock_mgr.h"
#include "driver/debug_mgr.h"
#include "driver/event_mgr.h"
#include "driver/rtx_mgr.h"
#include "driver/rtx_plus_mgr.h"
#include "driver/io_port_mgr.h"
#include "driver/pipe_mgr.h"
#include "driver/port_mgr.h"
#include "driver/setup_mgr.h"
#include "driver/shared_mem_mgr.h"
#include "driver/thread_mgr.h"
#include "driver/timer_mgr.h"
#include "driver/tracer_mgr.h"

namespace vemrel {

// A manager that only holds its place: Traits gives kName, kNumber and
// optionally kErrorCategory with kErrorNames (null-terminated).
template <class Traits>
class PlaceholderMgr final : public ManagerInstance<PlaceholderMgr<Traits>>, public Traits {
 public:
  explicit PlaceholderMgr(Driver* driver) : ManagerInstance<PlaceholderMgr<Traits>>(driver) {}
};

namespace managers {

struct CallBackMgr {
  static constexpr const char* kName = "CallBackMgr";
  static constexpr ErrorCode kNumber = 0x12;
};

}  // namespace managers

using CallBackMgr = PlaceholderMgr<managers::CallBackMgr>;

}  // namespace vemrel
