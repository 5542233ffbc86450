// The simulated kernel's turn mutex.
#include "simkernel/kernel_lock.h"

#include <algorithm>
#include <chrono>

#include "platform/system_thread.h"

namespace vemrel {
namespace {

// The patient wait for the mutex, on the system clock: its timed lock is
// the one the thread sanitizer follows (it takes a lock on the steady
// clock's variant for none, and its unlock for a fault). A step of the
// system clock only moves the moment the thread starts to wait in line.
bool lockWithin(std::timed_mutex& mutex, std::chrono::milliseconds patience) {
  return mutex.try_lock_until(std::chrono::system_clock::now() + patience);
}

}  // namespace

void TurnMutex::lock() {
  bool starved = false;
  if (!in_line_.load(std::memory_order_acquire)) {
    if (lockWithin(mutex_, kPatience)) {
      holder_in_line_ = false;
      return;
    }
    starved = true;
  }
  std::uint64_t turn = 0;
  {
    // No unwind out of the wait: a lock may be taken where none may pass,
    // and std::mutex, which this stands for, is no cancellation point.
    const platform::TerminationDeferral deferral;
    std::unique_lock turns(turns_mutex_);
    turn = next_turn_++;
    if (starved) addStarved();
    turn_.wait_for(turns, kTurnWait, [&] { return serving_ >= turn; });
  }
  if (!lockWithin(mutex_, kPatience)) {
    // Overtaken at the mutex itself by threads that did not wait in line.
    if (!starved) {
      const std::lock_guard turns(turns_mutex_);
      addStarved();
      starved = true;
    }
    mutex_.lock();
  }
  if (starved) {
    const std::lock_guard turns(turns_mutex_);
    if (--starved_ == 0) in_line_.store(false, std::memory_order_release);
  }
  holder_in_line_ = true;
  holder_turn_ = turn;
}

void TurnMutex::unlock() {
  if (holder_in_line_) {
    {
      const std::lock_guard turns(turns_mutex_);
      serving_ = std::max(serving_, holder_turn_ + 1);
    }
    turn_.notify_all();
  }
  // Last: the thread that takes it next may end the mutex's life.
  mutex_.unlock();
}

void TurnMutex::addStarved() {
  ++starved_;
  in_line_.store(true, std::memory_order_release);
}

std::uint64_t TurnMutex::turnsAskedFor() {
  const std::lock_guard turns(turns_mutex_);
  return next_turn_;
}

}  // namespace vemrel
