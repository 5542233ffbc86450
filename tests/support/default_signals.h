// Signals a test's child meets as a program started by nobody in particular
// meets them: a run of the suite started in the background of a script
// (`cmd &`) ignores SIGINT and SIGQUIT, and the children it forks and the
// programs they start inherit that, so a child that is to die of such a
// signal gives each ignored one its default first.
#pragma once

#include <signal.h>

namespace torvik_test {

// In the child, before it starts anything: fork-safe (system calls only).
inline void RestoreIgnoredSignals() {
  for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
    struct sigaction current{};
    if (sigaction(signal_number, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) {
      struct sigaction by_default{};
      by_default.sa_handler = SIG_DFL;
      sigemptyset(&by_default.sa_mask);
      sigaction(signal_number, &by_default, nullptr);
    }
  }
}

}  // namespace torvik_test
