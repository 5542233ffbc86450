// ThreadMgr: the library's threads. It keeps the callback and plain threads
// (CallBackThread), their real-time priorities 0-31 (known to the kernel and
// mapped onto the Windows priorities), and the two cleaners: the Ring3Cleaner
// deletes the objects of ended threads, the Ring0Cleaner waits in the kernel
// on behalf of the process.
#pragma once

#include <cstdint>

#include "driver/manager.h"

namespace vemrel {

inline constexpr std::uint32_t kRequestSetThreadPrio = 400;
inline constexpr std::uint32_t kRequestGetThreadPrio = 401;
inline constexpr std::uint32_t kMaxThreadPrio = 31;
// THREAD_PRIORITY_ABOVE_NORMAL, for real-time priorities below 15.
inline constexpr int kThreadPriorityAboveNormal = 1;

class ThreadMgr final : public ManagerInstance<ThreadMgr> {
 public:
  static constexpr const char* kName = "ThreadMgr";
  static constexpr ErrorCode kNumber = 0x0d;

  explicit ThreadMgr(Driver* driver) : ManagerInstance(driver) {}

  // The calling thread's real-time priority; above 31 throws XError
  // 0x10061000 "ThreadMgr::setThreadPrio".
  void setThreadPrio(std::uint32_t prio);
  std::uint32_t getThreadPrio();
};

}  // namespace vemrel
