// The fatal end's writes: a few slots the handlers read without a lock, and
// handlers on the signals that end a process, installed with the first
// write where the program left the system's default. Processor faults go
// through the guard's handler, which runs the writes before a fault ends
// the process (processor_exceptions.cpp).
//
// The handler runs on whatever thread the signal finds, also one of a
// program that loaded the library with dlopen and never called it, caught
// inside malloc. So nothing on its way allocates, takes a lock, touches
// thread-local storage (the first touch allocates there) or calls the
// dynamic linker (the library binds its symbols at load: -z now). What it
// calls, all safe in a signal's handler:
//   gettid          the thread's id (a system call), for the handler slots
//                   (handler_thread_slots.h) and the thread making the writes
//   clock_gettime   the limits of the waits (CLOCK_MONOTONIC)
//   getpid          whose memory the handler is in (a child of vfork shares
//                   its parent's) and whose writes a slot holds (a child of
//                   fork makes none)
//   the registered writes: ioctl on the real port's device
//                   (parallel_port.cpp), a system call
//   signal, raise   the default action, to end the process as the signal
//                   would have (the guard's handler: its previous handler
//                   where the program had one)
// and atomics. processor_exceptions.cpp's handler adds nothing to it.
// rtlib/tests/library/fatal_end_probe_test.cpp holds the list: it runs the
// handler on such a thread of a program that loaded the library.
#include "platform/fatal_end.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "base/load_registrations.h"
#include "platform/port_write_gate.h"
#include "process/fault_handler.h"
#include "process/platform_threads.h"

namespace platform {
namespace {

constexpr int kSlots = 8;

// The signals whose default does not end the process (it ignores them, stops
// or continues it), SIGKILL, which nobody can catch, and the processor
// faults, which the guard's handler takes; the file-size limit's, which the
// programs ignore (such a write fails with EFBIG, see the write gateway).
// Every other signal the system has ends a process by default: a timer's
// alarm, a pipe whose reader left, a limit of CPU time, any real-time signal,
// as surely as a request to end.
constexpr int kNotEnding[] = {SIGCHLD, SIGCONT, SIGURG, SIGWINCH, SIGSTOP, SIGTSTP, SIGTTIN,
                              SIGTTOU, SIGKILL, SIGSEGV, SIGBUS,  SIGILL,   SIGFPE,  SIGXFSZ};

bool EndsTheProcess(int signal_number) {
  for (const int other : kNotEnding) {
    if (signal_number == other) return false;
  }
  return true;
}

struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<void*> context{nullptr};
  std::atomic<pid_t> owner{0};                // the process that registered it
  std::atomic<FatalEndWrite> write{nullptr};  // set last: a handler sees a whole slot
};
Slot g_slots[kSlots];
// The thread making the writes (0: none yet), whether they are made, and
// whether that thread began them a second time.
std::atomic<pid_t> g_writer{0};
std::atomic<bool> g_made{false};
std::atomic<bool> g_second_round{false};
// The process whose memory this is. A child of fork has a copy of its own
// and owns it from its start; a child that shares its parent's memory (of
// vfork, or of clone with CLONE_VM) runs no fork handler and stays another
// process in it: its end touches none of the parent's state, which would
// shut the parent's ports for good and mark the parent's writes made.
std::atomic<pid_t> g_memory_owner{0};
__attribute__((constructor(kLoadRegistrationPriority))) void TakeMemoryAtLoad() {
  g_memory_owner.store(getpid());
  pthread_atfork(nullptr, nullptr, [] { g_memory_owner.store(getpid()); });
}
// How long a second fatal signal waits for the writes under way (a write
// that faulted on its own thread never ends).
constexpr std::int64_t kWritesWait_ns = 500'000'000;

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void MakeWrites() {
  const pid_t process = getpid();
  for (Slot& slot : g_slots) {
    const FatalEndWrite write = slot.write.load();
    if (write != nullptr && slot.owner.load() == process) write(slot.context.load());
  }
}

// The signal is blocked while its handler runs, and so is every other that
// ends the process: raised again with the system's default, it ends the
// process once the handler returns.
void OnEndSignal(int signal_number) {
  RunFatalEndWrites();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void InstallHandlers() {
  struct sigaction action{};
  action.sa_handler = OnEndSignal;
  // On a thread's signal stack where it has one: a request to end that
  // comes while a thread's stack is nearly full still finds room.
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
    if (EndsTheProcess(signal_number)) sigaddset(&action.sa_mask, signal_number);
  }
  for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
    if (!EndsTheProcess(signal_number)) continue;
    // The C library's own signals (between the classic ones and SIGRTMIN)
    // answer an error here.
    struct sigaction current{};
    if (sigaction(signal_number, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    sigaction(signal_number, &action, nullptr);
  }
  process::EnsureFaultHandler();
}

}  // namespace

int AddFatalEndWrite(FatalEndWrite write, void* context) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
  // A stack that ran over faults where no handler can run on it: the thread
  // that registers a write gets a stack of the handlers' own (the threads
  // the platform starts have theirs).
  process::KeepSignalStack();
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

// The ports are shut against every other writer first, so that no write of
// a routine still running on another thread lands after the off bytes.
// A child of fork that dies makes none of its parent's writes: the device
// is the parent's, which may be running it still; a child in its parent's
// memory does nothing at all.
// A thread that dies while another one makes the writes ends the process
// only once they are made; one that dies of a second signal while it makes
// them itself (a fault on the handler's way) makes them once more: they
// put the same bytes, and it would not come back to finish the first round.
void RunFatalEndWrites() {
  if (getpid() != g_memory_owner.load()) return;
  const pid_t thread = gettid();
  pid_t writer = 0;
  if (g_writer.compare_exchange_strong(writer, thread)) {
    ShutPortsForGood();
    MakeWrites();
    g_made.store(true);
    return;
  }
  if (writer == thread) {
    if (!g_second_round.exchange(true)) {
      ShutPortsForGood();
      MakeWrites();
    }
    return;
  }
  const std::int64_t until = MonotonicNanoseconds() + kWritesWait_ns;
  while (!g_made.load() && MonotonicNanoseconds() < until) {
  }
}

}  // namespace platform
