// The fatal end's writes: a few slots the handlers read without a lock, and
// handlers on the signals that end a process, installed with the first
// write where the program left the system's default. Processor faults go
// through the guard's handler, which runs the writes before a fault ends
// the process (processor_exceptions.cpp).
#include "platform/fatal_end.h"

#include <atomic>
#include <csignal>
#include <mutex>

#include "process/fault_handler.h"

namespace platform {
namespace {

constexpr int kSlots = 8;
constexpr int kEndSignals[] = {SIGABRT, SIGTERM, SIGINT, SIGHUP, SIGQUIT};

struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<void*> context{nullptr};
  std::atomic<FatalEndWrite> write{nullptr};  // set last: a handler sees a whole slot
};
Slot g_slots[kSlots];
std::atomic<bool> g_ran{false};

// The signal is blocked while its handler runs: raised again with the
// system's default, it ends the process once the handler returns.
void OnEndSignal(int signal_number) {
  RunFatalEndWrites();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void InstallHandlers() {
  for (const int signal_number : kEndSignals) {
    struct sigaction current{};
    if (sigaction(signal_number, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action{};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
  process::EnsureFaultHandler();
}

}  // namespace

int AddFatalEndWrite(FatalEndWrite write, void* context) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
  for (int slot = 0; slot < kSlots; ++slot) {
    if (g_slots[slot].taken.exchange(true)) continue;
    g_slots[slot].context.store(context);
    g_slots[slot].write.store(write);
    return slot;
  }
  return -1;
}

void RemoveFatalEndWrite(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  g_slots[slot].write.store(nullptr);
  g_slots[slot].taken.store(false);
}

void RunFatalEndWrites() {
  if (g_ran.exchange(true)) return;
  for (Slot& slot : g_slots) {
    const FatalEndWrite write = slot.write.load();
    if (write != nullptr) write(slot.context.load());
  }
}

}  // namespace platform
