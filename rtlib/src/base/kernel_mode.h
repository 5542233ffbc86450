// "Kernel mode" of the simulated kernel: the thread on which it runs a
// kernel-mode routine (a timer's callback) carries a thread-local flag for
// as long as the routine runs. A kernel-callable export tests the flag first
// and then calls its kernel-side implementation directly, as the relocated
// call of a kernel routine reaches the driver's counterpart on Windows.
#pragma once

namespace vemrel {

bool inKernelMode();

// Sets the flag on the calling thread for its lifetime (nests).
class KernelModeScope {
 public:
  KernelModeScope();
  ~KernelModeScope();
  KernelModeScope(const KernelModeScope&) = delete;
  KernelModeScope& operator=(const KernelModeScope&) = delete;

 private:
  bool outer_;
};

}  // namespace vemrel
