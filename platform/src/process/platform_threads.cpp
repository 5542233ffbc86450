// The platform's threads and their signal stacks.
#include "process/platform_threads.h"

#include "platform/program_threads.h"

#include <signal.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

namespace platform::process {
namespace {

// The handlers that run on it (the fatal end's, the guard's) need a few
// pages; the system's minimum may be more.
constexpr std::size_t kSignalStackBytes = 64 * 1024;

std::size_t SignalStackBytes() { return std::max<std::size_t>(kSignalStackBytes, SIGSTKSZ); }

// A new stack installed as the thread's, or null when it has one already
// or none can be made.
void* InstallSignalStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return nullptr;
  const std::size_t bytes = SignalStackBytes();
  void* stack = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return nullptr;
  stack_t own{};
  own.ss_sp = stack;
  own.ss_size = bytes;
  if (sigaltstack(&own, nullptr) != 0) {
    munmap(stack, bytes);
    return nullptr;
  }
  return stack;
}

// A processor fault on a thread that blocks its signal ends the process
// at once, without a handler: no guard takes it, and no fatal end puts the
// outputs off. A program that blocks every signal before it starts the
// platform's threads (to take its signals with sigwait) would leave them so.
// The other signals stay as the creator left them: the program takes them
// where it chose.
void TakeProcessorFaults() {
  sigset_t faults;
  sigemptyset(&faults);
  for (const int signal_number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaddset(&faults, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
}

struct Start {
  void* (*routine)(void*);
  void* argument;
};

void* RunWithSignalStack(void* start_argument) {
  const Start start = *static_cast<Start*>(start_argument);
  delete static_cast<Start*>(start_argument);
  TakeProcessorFaults();
  const ThreadSignalStack stack;
  return start.routine(start.argument);
}

}  // namespace

ThreadSignalStack::ThreadSignalStack() : stack_(InstallSignalStack()) {}

ThreadSignalStack::~ThreadSignalStack() {
  if (stack_ == nullptr) return;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  sigaltstack(&off, nullptr);
  munmap(stack_, SignalStackBytes());
}

std::thread StartThread(std::function<void()> body) {
  return std::thread([body = std::move(body)] {
    TakeProcessorFaults();
    const ThreadSignalStack stack;
    body();
  });
}

}  // namespace platform::process

namespace platform {

std::thread StartThread(std::function<void()> body) { return process::StartThread(std::move(body)); }

}  // namespace platform

namespace platform::process {

int CreateThread(pthread_t* thread, void* (*routine)(void*), void* argument) {
  auto* start = new Start{routine, argument};
  const int result = pthread_create(thread, nullptr, RunWithSignalStack, start);
  if (result != 0) delete start;
  return result;
}

void KeepSignalStack() {
  thread_local bool kept = false;
  if (kept) return;
  kept = true;
  InstallSignalStack();
}

}  // namespace platform::process
