// Memory that a deliberate processor fault abandons: the fault's jump back
// to its guard does not unwind the frames it skips, so what they owned (a
// string, an exception in flight, a block their close was to free) stays
// allocated and unreachable. A test that provokes such a fault holds this
// around the faulting call, and the leak check of the address sanitizer
// leaves out what is allocated meanwhile on this thread; everywhere else it
// counts every leak as before.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace torvik_test {

class FaultAbandonsFrames {
 public:
  FaultAbandonsFrames() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
  }
  ~FaultAbandonsFrames() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
  }
  FaultAbandonsFrames(const FaultAbandonsFrames&) = delete;
  FaultAbandonsFrames& operator=(const FaultAbandonsFrames&) = delete;
};

}  // namespace torvik_test
