// The fatal end's writes: a few slots the handlers read without a lock, and
// handlers on the signals that end a process, installed with the first
// write where the program left the system's default. Processor faults go
// through the guard's handler, which runs the writes before a fault ends
// the process (processor_exceptions.cpp).
#include "platform/fatal_end.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "process/fault_handler.h"

namespace platform {
namespace {

constexpr int kSlots = 8;
// Every signal the system ends a process with by default, but the faults
// (the guard's) and SIGKILL (nobody's): a program ends by a timer's alarm,
// a pipe whose reader left, a limit of CPU time or file size as surely as
// by a request to end.
constexpr int kEndSignals[] = {SIGABRT, SIGTERM, SIGINT,  SIGHUP,  SIGQUIT,   SIGTRAP, SIGUSR1,
                               SIGUSR2, SIGPIPE, SIGALRM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                               SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
// A stack that ran over faults where no handler can run on it: the thread
// that registers a write gets a stack of the handlers' own.
constexpr std::size_t kSignalStackBytes = 64 * 1024;

struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<void*> context{nullptr};
  std::atomic<pid_t> owner{0};                // the process that registered it
  std::atomic<FatalEndWrite> write{nullptr};  // set last: a handler sees a whole slot
};
Slot g_slots[kSlots];
// None made yet, being made, made.
enum class Writes { kNone, kUnderWay, kMade };
std::atomic<Writes> g_writes{Writes::kNone};
// How long a second fatal signal waits for the writes under way (a write
// that faulted on its own thread never ends).
constexpr std::int64_t kWritesWait_ns = 500'000'000;

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// The signal is blocked while its handler runs: raised again with the
// system's default, it ends the process once the handler returns.
void OnEndSignal(int signal_number) {
  RunFatalEndWrites();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// The calling thread's alternate signal stack, unless it has one (the
// program's own stays); kept for the thread's life.
void EnsureSignalStack() {
  thread_local bool given = false;
  if (given) return;
  given = true;
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
  const std::size_t bytes = std::max<std::size_t>(kSignalStackBytes, SIGSTKSZ);
  void* stack = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return;
  stack_t own{};
  own.ss_sp = stack;
  own.ss_size = bytes;
  if (sigaltstack(&own, nullptr) != 0) munmap(stack, bytes);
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
  EnsureSignalStack();
  for (int slot = 0; slot < kSlots; ++slot) {
    if (g_slots[slot].taken.exchange(true)) continue;
    g_slots[slot].context.store(context);
    g_slots[slot].owner.store(getpid());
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

// A child of fork that dies makes none of its parent's writes: the device
// is the parent's, which may be running it still.
// A thread that dies while another one makes the writes ends the process
// only once they are made.
void RunFatalEndWrites() {
  Writes none = Writes::kNone;
  if (!g_writes.compare_exchange_strong(none, Writes::kUnderWay)) {
    const std::int64_t until = MonotonicNanoseconds() + kWritesWait_ns;
    while (g_writes.load() != Writes::kMade && MonotonicNanoseconds() < until) {
    }
    return;
  }
  const pid_t process = getpid();
  for (Slot& slot : g_slots) {
    const FatalEndWrite write = slot.write.load();
    if (write != nullptr && slot.owner.load() == process) write(slot.context.load());
  }
  g_writes.store(Writes::kMade);
}

}  // namespace platform
