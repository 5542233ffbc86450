// The thread manager: priorities, thread list and cleaners.
#include "driver/thread_mgr.h"

#include "platform/system_thread.h"

namespace vemrel {

void ThreadMgr::setThreadPrio(std::uint32_t prio) {
  if (prio > kMaxThreadPrio) throw BVC::XError("ThreadMgr::setThreadPrio", badParam(1));
  platform::SetCurrentThreadPriority(prio < 15 ? kThreadPriorityAboveNormal : platform::kThreadPriorityTimeCritical);
  KernelRequest request;
  request.words[1] = prio;
  devIoControlThrow(request, kRequestSetThreadPrio);
}

std::uint32_t ThreadMgr::getThreadPrio() {
  KernelRequest request;
  devIoControlThrow(request, kRequestGetThreadPrio);
  return static_cast<std::uint32_t>(request.words[1]);
}

}  // namespace vemrel
