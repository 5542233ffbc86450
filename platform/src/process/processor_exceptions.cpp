// The per-thread guard against processor exceptions: one signal handler for
// the process jumps back to the innermost guard of the faulting thread
// (sigsetjmp / siglongjmp) or passes the signal on to the handler before it.
// The innermost guard is kept in the thread's handler slot, not in
// thread-local storage: the handler may run on a thread of a program that
// loaded the library with dlopen and never called it, inside malloc
// (handler_thread_slots.h; fatal_end.cpp lists what the handler calls).
#include "platform/processor_exceptions.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <mutex>

#include "platform/fatal_end.h"
#include "process/fault_handler.h"
#include "process/handler_thread_slots.h"

namespace platform {
namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

struct Guard {
  sigjmp_buf jump;
  ProcessorFault fault;
  // The releases registered under this guard (FaultRelease), in its own
  // frame, which the jump never skips; a null one was ended out of order.
  struct Release {
    void (*release)(void*);
    void* context;
  } releases[kFaultReleases];
  std::atomic<int> release_count{0};
};

struct sigaction g_previous[NSIG];

// The calling thread's innermost guard, in its own code.
std::atomic<void*>& OwnGuard() { return process::OwnHandlerSlot().fault_guard; }

void SetOwnGuard(Guard* guard) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  OwnGuard().store(guard, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

uint32_t CodeOf(int signal_number, const siginfo_t& info) {
  switch (signal_number) {
    case SIGILL: return kExceptionIllegalInstruction;
    case SIGFPE:
      switch (info.si_code) {
        case FPE_INTOVF: return kExceptionIntegerOverflow;
        case FPE_FLTDIV: return kExceptionFloatDivideByZero;
        case FPE_FLTOVF: return kExceptionFloatOverflow;
        case FPE_FLTUND: return kExceptionFloatUnderflow;
        case FPE_FLTRES: return kExceptionFloatInexactResult;
        case FPE_FLTINV:
        case FPE_FLTSUB: return kExceptionFloatInvalidOperation;
        default: return kExceptionIntegerDivideByZero;  // FPE_INTDIV
      }
    default: return kExceptionAccessViolation;
  }
}

// What would have happened without the guards.
void PassOn(int signal_number, siginfo_t* info, void* context) {
  const struct sigaction& previous = g_previous[signal_number];
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal_number, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal_number);
    return;
  }
  // The default action: a fault recurs when the instruction runs again on
  // return; a signal sent by someone is raised again. The process ends:
  // its last writes go first (fatal_end.h).
  RunFatalEndWrites();
  signal(signal_number, SIG_DFL);
  if (info->si_code <= 0) raise(signal_number);
}

// A fault's signal that someone sent (kill, tgkill, raise: no fault of the
// code it landed in) is passed on as well, also inside a guard: it ends the
// process as it would have without the guards.
void OnFault(int signal_number, siginfo_t* info, void* context) {
  const process::HandlerThreadSlot* slot = process::FindHandlerSlot();
  Guard* guard = slot != nullptr ? static_cast<Guard*>(slot->fault_guard.load(std::memory_order_relaxed)) : nullptr;
  if (guard == nullptr || info->si_code <= 0) {
    PassOn(signal_number, info, context);
    return;
  }
  guard->fault = {CodeOf(signal_number, *info), info->si_addr};
  siglongjmp(guard->jump, 1);
}

// Puts back the thread's outer guard however a call ends: return, fault or exception.
struct RestoreGuard {
  Guard* outer = static_cast<Guard*>(OwnGuard().load(std::memory_order_relaxed));
  ~RestoreGuard() { SetOwnGuard(outer); }
};

// After the jump, on the guard's frame: what the skipped frames held. Each
// is taken off before it runs, so that one that faults itself (its fault
// comes back to this guard) is not run again.
void RunReleases(Guard& guard) {
  for (int count = 0; (count = guard.release_count.load(std::memory_order_relaxed)) > 0;) {
    const Guard::Release release = guard.releases[count - 1];
    guard.release_count.store(count - 1, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (release.release != nullptr) release.release(release.context);
  }
}

void InstallHandler() {
  struct sigaction action{};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kFaultSignals) sigaction(signal_number, &action, &g_previous[signal_number]);
}

}  // namespace

namespace process {

void EnsureFaultHandler() {
  static std::once_flag installed;
  std::call_once(installed, InstallHandler);
}

}  // namespace process

std::optional<ProcessorFault> RunGuarded(const std::function<void()>& body) {
  process::EnsureFaultHandler();
  Guard guard;
  const RestoreGuard restore;
  // Saving the signal mask lets the jump unblock the signal being handled.
  if (sigsetjmp(guard.jump, 1) != 0) {
    RunReleases(guard);
    return guard.fault;
  }
  SetOwnGuard(&guard);
  body();
  return std::nullopt;
}

// Written by the registering thread only, and read by it after a fault's
// jump: fenced against its own signal, as the guard pointer is.
FaultRelease::FaultRelease(void (*release)(void*), void* context) {
  auto* guard = static_cast<Guard*>(OwnGuard().load(std::memory_order_relaxed));
  if (guard == nullptr) return;
  const int index = guard->release_count.load(std::memory_order_relaxed);
  if (index >= kFaultReleases) return;
  guard->releases[index] = {release, context};
  std::atomic_signal_fence(std::memory_order_seq_cst);
  guard->release_count.store(index + 1, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  guard_ = guard;
  index_ = index;
}

// Ended in any order: an earlier one ended first leaves its place empty
// until the later ones are gone.
FaultRelease::~FaultRelease() {
  auto* guard = static_cast<Guard*>(guard_);
  if (guard == nullptr) return;
  guard->releases[index_].release = nullptr;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  int count = guard->release_count.load(std::memory_order_relaxed);
  while (count > 0 && guard->releases[count - 1].release == nullptr) --count;
  guard->release_count.store(count, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void RunUnguarded(const std::function<void()>& body) {
  const RestoreGuard restore;
  SetOwnGuard(nullptr);
  body();
}

}  // namespace platform
