// The locks of the simulated kernel that its requests hold: taken only
// through KernelLock, which a processor fault's jump out of the request
// releases too (platform/processor_exceptions.h), so that a fault beneath a
// request (a platform call, a parser) never leaves the kernel held and the
// next request, the close and the process's end waiting for ever.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/processor_exceptions.h"

namespace vemrel {

// A plain mutex, except that a thread which has waited kPatience for it is
// let in first: while it waits, a thread that asks gives way to it, for as
// long as it keeps waiting. A thread that gives the kernel back and asks
// again at once (a routine that reads a port in a loop) would otherwise take
// it again before the waiting thread has woken, and keep the driver's close
// out for seconds. The waiting thread renews its claim every kPatience; one
// that stops waiting (suspended) is given way to no longer than kGiveWay.
class PatientMutex {
 public:
  static constexpr std::chrono::milliseconds kPatience{1};
  static constexpr std::chrono::milliseconds kGiveWay{2};

  void lock();
  void unlock() { mutex_.unlock(); }
  // The threads that have waited kPatience and wait on.
  std::uint32_t waitingLong() const { return waiting_long_.load(); }

 private:
  void giveWay();

  std::timed_mutex mutex_;
  std::atomic<std::uint32_t> waiting_long_{0};
  // The steady clock's count (ns) until which those who ask give way.
  std::atomic<std::int64_t> give_way_until_{0};
};

using KernelMutex = platform::FaultReleasedMutex<PatientMutex>;
using KernelLock = platform::FaultReleasedLock<KernelMutex>;

}  // namespace vemrel
