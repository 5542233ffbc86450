// The locks of the simulated kernel that its requests hold: taken only
// through KernelLock, which a processor fault's jump out of the request
// releases too (platform/processor_exceptions.h), so that a fault beneath a
// request (a platform call, a parser) never leaves the kernel held and the
// next request, the close and the process's end waiting for ever.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/processor_exceptions.h"

namespace vemrel {

// A mutex handed out in the order it was asked for. A thread that gives the
// kernel back and asks again at once (a routine that reads a port in a loop)
// would otherwise take it again before a waiting thread has woken, and keep
// the driver's close out for seconds. A turn whose thread never comes for
// it (one stopped or suspended while it waited) is passed over once the
// next has waited kTurnWait; then the threads share the mutex as before.
class TurnMutex {
 public:
  static constexpr std::chrono::milliseconds kTurnWait{10};

  void lock();
  void unlock();
  // How many turns were asked for: a thread's count rises as it waits.
  std::uint64_t turnsAskedFor();

 private:
  std::mutex turns_mutex_;
  std::condition_variable turn_;
  std::uint64_t next_turn_ = 0;  // with turns_mutex_
  std::uint64_t serving_ = 0;  // the first turn that may take it; with turns_mutex_
  std::uint64_t holder_turn_ = 0;  // with mutex_
  std::mutex mutex_;
};

using KernelMutex = platform::FaultReleasedMutex<TurnMutex>;
using KernelLock = platform::FaultReleasedLock<KernelMutex>;

}  // namespace vemrel
