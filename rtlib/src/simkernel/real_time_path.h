// The real-time path: the timer thread while it serves the kernel's timers
// (and, in virtual time, the thread that moves the time on while it fires
// them), with everything it runs: the timers' actions, the callbacks they
// trigger, the kernel-mode routines, their port writes and re-armed
// timers. What runs there takes no lock that a thread of normal priority
// can hold and allocates nothing: such a thread, preempted while it holds
// the lock, would hold the timer thread up with it (a priority inversion).
// The mark lets a test count what such code takes all the same.
#pragma once

namespace vemrel {

bool onRealTimePath();

// Marks the calling thread for its lifetime (nests).
class RealTimePathScope {
 public:
  RealTimePathScope();
  ~RealTimePathScope();
  RealTimePathScope(const RealTimePathScope&) = delete;
  RealTimePathScope& operator=(const RealTimePathScope&) = delete;

 private:
  bool outer_;
};

}  // namespace vemrel
