// The locks of the simulated kernel that its requests hold: taken only
// through KernelLock, which a processor fault's jump out of the request
// releases too (platform/processor_exceptions.h), so that a fault beneath a
// request (a platform call, a parser) never leaves the kernel held and the
// next request, the close and the process's end waiting for ever.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/processor_exceptions.h"

namespace vemrel {

// A plain mutex, except for a thread that has waited kPatience for it: while
// one such thread waits, every thread that asks takes a turn and waits in
// line, and the turns are served in the order they were asked. A thread that
// gives the kernel back and asks again at once (a routine that reads a port
// in a loop) would otherwise take it again before the waiting thread has
// woken, and keep the driver's close out for seconds; handing out every
// request in order would make each hand-over wait for the next thread to
// wake. A turn whose thread never comes for it (one stopped or suspended
// while it waited) is passed over once the next has waited kTurnWait.
class TurnMutex {
 public:
  static constexpr std::chrono::milliseconds kPatience{1};
  static constexpr std::chrono::milliseconds kTurnWait{10};

  void lock();
  void unlock();
  // How many turns were asked for: a thread takes one once it has waited
  // kPatience, or at once while another such thread waits.
  std::uint64_t turnsAskedFor();

 private:
  // With turns_mutex_: one more thread waited kPatience and waits on.
  void addStarved();

  std::timed_mutex mutex_;
  std::mutex turns_mutex_;
  std::condition_variable turn_;
  std::uint64_t next_turn_ = 0;  // with turns_mutex_
  std::uint64_t serving_ = 0;  // the first turn that may take it; with turns_mutex_
  std::uint32_t starved_ = 0;  // threads that waited kPatience and wait on; with turns_mutex_
  std::atomic<bool> in_line_{false};  // starved_ > 0: those who ask take turns
  bool holder_in_line_ = false;  // with mutex_
  std::uint64_t holder_turn_ = 0;  // with mutex_
};

using KernelMutex = platform::FaultReleasedMutex<TurnMutex>;
using KernelLock = platform::FaultReleasedLock<KernelMutex>;

}  // namespace vemrel
