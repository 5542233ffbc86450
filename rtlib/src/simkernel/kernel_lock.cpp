// The simulated kernel's turn mutex.
#include "simkernel/kernel_lock.h"

#include <algorithm>

#include "platform/system_thread.h"

namespace vemrel {

void TurnMutex::lock() {
  std::uint64_t turn = 0;
  {
    // No unwind out of the wait: a lock may be taken where none may pass,
    // and std::mutex, which this stands for, is no cancellation point.
    const platform::TerminationDeferral deferral;
    std::unique_lock turns(turns_mutex_);
    turn = next_turn_++;
    turn_.wait_for(turns, kTurnWait, [&] { return serving_ >= turn; });
  }
  mutex_.lock();
  holder_turn_ = turn;
}

void TurnMutex::unlock() {
  {
    const std::lock_guard turns(turns_mutex_);
    serving_ = std::max(serving_, holder_turn_ + 1);
  }
  turn_.notify_all();
  // Last: the thread that takes it next may end the mutex's life.
  mutex_.unlock();
}

std::uint64_t TurnMutex::turnsAskedFor() {
  const std::lock_guard turns(turns_mutex_);
  return next_turn_;
}

}  // namespace vemrel
