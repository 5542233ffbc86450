// The thread-local mark of the real-time path.
#include "simkernel/real_time_path.h"

namespace vemrel {
namespace {
thread_local bool t_on_real_time_path = false;
}

bool onRealTimePath() { return t_on_real_time_path; }

RealTimePathScope::RealTimePathScope() : outer_(t_on_real_time_path) { t_on_real_time_path = true; }
RealTimePathScope::~RealTimePathScope() { t_on_real_time_path = outer_; }

}  // namespace vemrel
