// KrnlThread: a thread of the driver library, with the creation flags that
// its kind of thread reads.
#pragma once

#include <bvc/thread.h>

#include <cstdint>

namespace vemrel {

class KrnlThread : public BVC::Thread {
 public:
  explicit KrnlThread(std::uint32_t flags) : flags_(flags) {}

  std::uint32_t flags() const { return flags_; }

 protected:
  std::uint32_t flags_;
};

}  // namespace vemrel
