// The calls a recording stand-in took, in order, and the failure a test
// told it to answer with. Callable from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/windows_errors.h"

namespace platform {

template <class Call>
class CallRecorder {
 public:
  std::vector<Call> Calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
  }
  // The next calls fail with error (0: they succeed again), recorded all the same.
  void FailWith(uint32_t error) {
    const std::lock_guard lock(mutex_);
    failure_ = error;
  }

 protected:
  // Records the call; false with the last error set when it is to fail.
  bool Record(Call call) {
    uint32_t failure = 0;
    {
      const std::lock_guard lock(mutex_);
      calls_.push_back(std::move(call));
      failure = failure_;
    }
    if (failure == 0) return true;
    SetLastError(failure);
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  uint32_t failure_ = 0;
};

}  // namespace platform
