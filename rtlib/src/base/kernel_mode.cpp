// The thread-local kernel-mode flag.
#include "base/kernel_mode.h"

namespace vemrel {
namespace {
// A scope saves the flag's earlier value and puts it back, so leaving a nested scope keeps the
// outer one's mode.
thread_local bool t_in_kernel = false;
}

bool inKernelMode() { return t_in_kernel; }

KernelModeScope::KernelModeScope() : outer_(t_in_kernel) { t_in_kernel = true; }
KernelModeScope::~KernelModeScope() { t_in_kernel = outer_; }

}  // namespace vemrel
