// Windows threads on POSIX threads. Suspension is a signal whose handler
// parks the thread until its suspend count is back at 0; termination is
// pthread_cancel, which unwinds the thread's frames at its next cancellation
// point. A thread that reaches none (a loop that never blocks) gets a second
// signal whose handler parks it for good where it is, as a Windows thread
// that is terminated ends where it is: no frame of it runs any clean-up. An
// unwind started there instead could land in a frame with something to
// destroy between two calls, which the C++ runtime answers with
// std::terminate. The park waits for a place where the thread holds nothing
// the process needs: a parkable zone (the routine's own code), and not
// inside the system's libraries, whose locks (the memory allocator's) the
// rest of the process would wait on for ever. Every thread is detached at
// once: its end is seen through State.
#include "platform/system_thread.h"

#include <pthread.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#endif
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

#include "platform/named_objects.h"
#include "platform/windows_errors.h"
#include "process/handler_thread_slots.h"
#include "process/platform_threads.h"
#include "process/process_stat.h"
#include "process/system_code.h"
#include "process/thread_nice.h"

namespace platform {

struct SystemThread::State {
  std::mutex mutex;
  std::condition_variable changed;
  Routine routine;
  pthread_t thread{};
  int base_nice = 0;
  std::atomic<int> priority{kThreadPriorityNormal};
  std::atomic<int32_t> suspend_count{0};
  std::atomic<bool> parked{false};
  // Atomic although changed under mutex: a thread being cancelled updates
  // them while it unwinds, where the thread sanitizer misses its locks.
  std::atomic<bool> ended{false};
  std::atomic<bool> terminating{false};
  // Claimed by the thread's end or by the park for good, whichever comes
  // first (both on the thread itself).
  std::atomic<bool> finishing{false};
  // Parked for good by the termination signal: the thread touches nothing
  // any more, and its terminator records its end.
  std::atomic<bool> parked_for_good{false};
  // Set once the cancellation's grace has passed: the thread is to park at
  // the first place it may. The handler counts the visits that found none.
  std::atomic<bool> park_requested{false};
  std::atomic<uint32_t> park_deferrals{0};
  std::atomic<uint32_t> exit_code{kStillActive};
  pid_t thread_id = 0;  // under mutex
  // Under mutex: every handle is gone while the thread runs; the thread
  // deletes the State at its end.
  bool orphaned = false;
};

namespace {

// The thread's State while its routine runs; after it, only whether it
// was terminated (the State may be gone while thread-local objects end).
// The signals' handlers find the State, and whether the thread is inside a
// parkable zone (ThreadParkZone), in its handler slot instead: they may land
// on a thread of a program that loaded the library with dlopen and never
// called it, inside malloc, where a first touch of thread-local storage
// would wait for ever on the allocator's lock (handler_thread_slots.h).
thread_local SystemThread::State* t_state = nullptr;
thread_local bool t_terminated = false;
thread_local int t_priority = kThreadPriorityNormal;

// The State the handlers find for the calling thread.
void SetHandlersState(SystemThread::State* state) {
  process::OwnHandlerSlot().system_thread.store(state, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// In a signal's handler.
SystemThread::State* HandlersState(const process::HandlerThreadSlot* slot) {
  return slot != nullptr ? static_cast<SystemThread::State*>(slot->system_thread.load(std::memory_order_relaxed))
                         : nullptr;
}

std::atomic<bool>& OwnParkable() { return process::OwnHandlerSlot().parkable; }

int SuspendSignal() { return SIGRTMIN + 4; }
int TerminateSignal() { return SIGRTMIN + 5; }

// How long a terminated thread may take to reach a cancellation point before
// it is stopped where it is. For a thread that waited when it was cancelled
// it is its own time on a processor, not the clock's: on a busy machine a
// thread the cancellation has woken may wait long for a processor to unwind
// on; stopped then, it would stop half-way through its unwind, its clean-up
// and thread-local destructors not run. A thread that ran (one that never
// blocks, which a starved processor would keep for seconds) and one that
// neither runs nor waits for a processor or the kernel (it waits where no
// cancellation reaches it) have the clock's grace.
constexpr auto kCancellationPointGrace = std::chrono::milliseconds(20);
// How often the terminator looks whether the grace has passed.
constexpr auto kGraceLook = std::chrono::milliseconds(2);
// How long on the clock a thread that waits for a processor keeps its grace;
// one still waiting then is taken as one that reaches no cancellation point.
constexpr auto kProcessorWait = std::chrono::seconds(10);
// How long Terminate waits for the termination signal's handler to park the
// thread; one not parked by then (it blocks the signal, or never comes to a
// place where it may stop) is abandoned.
constexpr auto kParkWait = std::chrono::seconds(1);

// A thread cancelled inside a blocking call unwinds where the thread
// sanitizer no longer sees its locks and atomics (it never leaves the
// sanitizer's wrapper of that call). Its end takes State::mutex all the
// same; that lock is declared to the sanitizer by hand.
void SanitizerSeesLock([[maybe_unused]] std::mutex& mutex) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(&mutex);
#endif
}

void SanitizerSeesUnlock([[maybe_unused]] std::mutex& mutex) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(&mutex);
#endif
}

// The handles share the State; the running thread holds no count of it, so
// that a terminated thread's unwinding (which the sanitizer cannot follow)
// never changes a count the handles change too. The last handle deletes the
// State once the thread has ended, else leaves that to the thread's end.
struct ReleaseState {
  void operator()(SystemThread::State* state) const {
    bool ended = false;
    {
      std::lock_guard lock(state->mutex);
      ended = state->ended;
      state->orphaned = !ended;
    }
    if (ended) delete state;
  }
};

// Where the signal interrupted the thread; 0 where the machine is not known.
uintptr_t InterruptedAt([[maybe_unused]] const void* context) {
#if defined(__x86_64__)
  return static_cast<uintptr_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.pc);
#else
  return 0;
#endif
}

// The thread never returns from here: with every signal blocked and its
// cancellation off, it waits for the process's end. It keeps its stack, what
// its frames hold (memory, locks) and its system thread; it runs no further
// instruction of its own. A thread already at its end finishes instead.
// The block is what keeps every signal's handler, and the process's signals,
// off the parked thread.
void ParkForGood(SystemThread::State& state) {
  if (state.finishing.exchange(true)) return;
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
  state.parked_for_good.store(true);  // the last touch: the State is the terminator's now
  for (;;) pause();
}

void ParkIfRequested() {
  SystemThread::State* state = t_state;
  if (state != nullptr && state->park_requested.load()) ParkForGood(*state);
}

// Parks the thread while its suspend count is above 0; a Resume that brings
// it to 0 sends the signal again, which ends the sigsuspend. The sigsuspend
// is no cancellation point here: an unwind from it would start wherever the
// signal found the thread, inside the allocator (its lock left taken) or
// between two calls of a frame with something to destroy. A terminated
// thread is resumed instead and goes on to its next cancellation point.
void OnSuspendSignal(int) {
  SystemThread::State* state = HandlersState(process::FindHandlerSlot());
  if (state == nullptr) return;
  const int saved_errno = errno;
  int cancel_state = PTHREAD_CANCEL_ENABLE;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancel_state);
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  sigdelset(&mask, SuspendSignal());
  while (state->suspend_count.load() > 0) {
    state->parked.store(true);
    sigsuspend(&mask);
  }
  state->parked.store(false);
  errno = saved_errno;
  // Interrupted inside a blocking call, the thread unwinds from here once
  // it is terminated, as from that call.
  pthread_setcancelstate(cancel_state, nullptr);
}

// Parks the thread where it stands when that is a place it may stop at;
// otherwise it goes on and the terminator asks again.
void OnTerminateSignal(int, siginfo_t*, void* context) {
  const process::HandlerThreadSlot* slot = process::FindHandlerSlot();
  SystemThread::State* state = HandlersState(slot);
  if (state == nullptr || !state->park_requested.load()) return;
  if (!slot->parkable.load(std::memory_order_relaxed) || process::InSystemCode(InterruptedAt(context))) {
    state->park_deferrals.fetch_add(1);
    return;
  }
  ParkForGood(*state);
}

void InstallSignalHandlers() {
  struct sigaction action{};
  action.sa_handler = OnSuspendSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  // The termination signal waits until the suspension's handler has
  // returned: inside it, the handler's own code is where the signal would
  // find the thread, although the code it interrupted (the allocator, its
  // lock taken) is what decides whether the thread may stop there.
  sigaddset(&action.sa_mask, TerminateSignal());
  sigaction(SuspendSignal(), &action, nullptr);
  sigemptyset(&action.sa_mask);
  action.sa_handler = nullptr;
  action.sa_sigaction = OnTerminateSignal;
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  sigaction(TerminateSignal(), &action, nullptr);
}

void ApplyNice(SystemThread::State& state, pid_t thread_id) {
  process::SetThreadNice(thread_id, state.base_nice, process::NiceOffsetOfWindowsPriority(state.priority.load()));
  process::SetThreadPolicy(thread_id, state.priority.load());
}

void* RunThread(void* argument) {
  SystemThread::State* const state = static_cast<SystemThread::State*>(argument);
  t_state = state;
  SetHandlersState(state);
  // Records the end also when the thread is cancelled and its frames unwind;
  // after it the thread touches the State no more, unless it deletes it.
  struct Finish {
    SystemThread::State& state;
    uint32_t code = kStillActive;
    ~Finish() {
      state.finishing.store(true);
      bool orphaned = false;
      {
        std::lock_guard lock(state.mutex);
        SanitizerSeesLock(state.mutex);
        if (!state.terminating) state.exit_code = code;
        t_terminated = state.terminating;
        t_state = nullptr;
        SetHandlersState(nullptr);
        state.ended = true;
        orphaned = state.orphaned;
        state.changed.notify_all();
        SanitizerSeesUnlock(state.mutex);
      }
      if (orphaned) delete &state;
    }
  } finish{*state};
  {
    std::unique_lock lock(state->mutex);
    state->thread_id = gettid();
    state->changed.notify_all();
    // A thread created suspended starts with the Resume that ends its suspension.
    state->changed.wait(lock, [&] { return state->suspend_count.load() == 0 || state->terminating; });
  }
  ApplyNice(*state, gettid());
  if (!state->terminating) {
    const ThreadParkZone routine(true);
    finish.code = state->routine();
  }
  return nullptr;
}

// The address sanitizer frees the frames an exception abandons when it is
// thrown; a cancellation starts its unwind inside the C library, so the
// frames it abandons keep their marks, and the sanitizer's own bookkeeping
// at the first clean-up or handler the unwind reaches trips over them.
// Freed here for it; nothing without the sanitizer. The stack below is
// most of the thread's stack (megabytes), and the sanitizer's own call
// writes all of its shadow, faulting in pages the stack never used, which
// takes longer than the cancellation's grace on a busy machine: the whole
// shadow pages are given back instead (they read as unpoisoned, as the
// sanitizer clears large ranges itself), and only the partial ones at the
// edges are written.
void ForgetFramesBelow([[maybe_unused]] const void* frame) {
#if defined(__SANITIZE_ADDRESS__)
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
  void* lowest = nullptr;
  size_t size = 0;
  const bool known = pthread_attr_getstack(&attributes, &lowest, &size) == 0;
  pthread_attr_destroy(&attributes);
  if (!known || lowest >= frame) return;
  const auto low = reinterpret_cast<uintptr_t>(lowest);
  const auto high = reinterpret_cast<uintptr_t>(frame);
  size_t scale = 0;
  size_t offset = 0;
  __asan_get_shadow_mapping(&scale, &offset);
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t whole_begin = (((low >> scale) + offset + page - 1) / page) * page;
  const uintptr_t whole_end = (((high >> scale) + offset) / page) * page;
  if (whole_begin >= whole_end ||
      madvise(reinterpret_cast<void*>(whole_begin), whole_end - whole_begin, MADV_DONTNEED) != 0) {
    __asan_unpoison_memory_region(lowest, high - low);
    return;
  }
  const uintptr_t covered_begin = (whole_begin - offset) << scale;
  const uintptr_t covered_end = (whole_end - offset) << scale;
  __asan_unpoison_memory_region(lowest, covered_begin - low);
  __asan_unpoison_memory_region(reinterpret_cast<const void*>(covered_end), high - covered_end);
#endif
}

// The thread's time on a processor so far; nothing where it is not known.
std::optional<std::chrono::nanoseconds> ProcessorTime(pthread_t thread) {
  clockid_t clock{};
  timespec used{};
  if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &used) != 0) return std::nullopt;
  return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

// The thread's state as the kernel shows it ('R' runs or waits for a
// processor, 'S' waits in a blocking call, 'D' waits for the kernel alone,
// as for a page of its code read in); 0 where it is not known.
char KernelState(pid_t thread_id) {
  char state = 0;
  uint64_t start_time = 0;
  return process::ReadProcessStat(thread_id, state, start_time) ? state : 0;
}

// Waits, with the lock held between the looks, for the cancelled thread's
// end within its grace (kCancellationPointGrace, of its time on a processor
// where it waited when it was cancelled); false once the grace is spent.
// The thread has not passed its end while ended is false under the lock, so
// its clock and id are still its own.
bool EndsWithinGrace(SystemThread::State& state, std::unique_lock<std::mutex>& lock, bool waited_when_cancelled) {
  const auto ended = [&] { return state.ended.load(); };
  const auto cancelled_at = std::chrono::steady_clock::now();
  const auto used_before = ProcessorTime(state.thread);
  for (;;) {
    if (state.changed.wait_for(lock, kGraceLook, ended)) return true;
    const auto waited = std::chrono::steady_clock::now() - cancelled_at;
    if (waited < kCancellationPointGrace) continue;
    if (!waited_when_cancelled || waited >= kProcessorWait) return false;
    const auto used_now = ProcessorTime(state.thread);
    if (!used_before || !used_now || *used_now - *used_before >= kCancellationPointGrace) return false;
    // A thread that neither runs nor will run by itself has its grace; one
    // at its end parks no more: it may wait for this lock to end, having
    // said so before.
    const char now = KernelState(state.thread_id);
    if (now != 'R' && now != 'D' && !state.finishing) return false;
  }
}

}  // namespace

SystemThread::SystemThread(std::shared_ptr<State> state) : state_(std::move(state)) {}
SystemThread::~SystemThread() = default;

std::unique_ptr<SystemThread> SystemThread::Create(Routine routine, bool suspended, int priority) {
  static std::once_flag installed;
  std::call_once(installed, InstallSignalHandlers);
  std::shared_ptr<State> state(new State, ReleaseState{});
  state->routine = std::move(routine);
  state->base_nice = process::ProcessNice();
  state->priority = priority;
  state->suspend_count = suspended ? 1 : 0;
  const int result = process::CreateThread(&state->thread, RunThread, state.get());
  if (result != 0) {
    state->ended = true;  // no thread: the State goes with this handle
    SetLastErrorFromErrno(result);
    return nullptr;
  }
  pthread_detach(state->thread);
  std::unique_lock lock(state->mutex);
  state->changed.wait(lock, [&] { return state->thread_id != 0; });
  return std::unique_ptr<SystemThread>(new SystemThread(std::move(state)));
}

uint32_t SystemThread::Id() const {
  std::lock_guard lock(state_->mutex);
  return static_cast<uint32_t>(state_->thread_id);
}

int32_t SystemThread::Suspend() {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->ended || state_->terminating) {
      SetLastError(kErrorInvalidHandle);
      return -1;
    }
    const int32_t previous = state_->suspend_count.fetch_add(1);
    // A thread not yet started waits at its start anyway.
    const bool started = previous == 0;
    if (!started) return previous;
    pthread_kill(state_->thread, SuspendSignal());
  }
  // Returns once the thread is parked (or has ended meanwhile).
  for (;;) {
    if (state_->parked.load() || state_->ended) return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

int32_t SystemThread::Resume() {
  std::lock_guard lock(state_->mutex);
  int32_t previous = state_->suspend_count.load();
  if (previous == 0) return 0;
  previous = state_->suspend_count.fetch_sub(1);
  if (previous == 1) {
    state_->changed.notify_all();  // a thread created suspended
    if (!state_->ended && state_->parked.load()) pthread_kill(state_->thread, SuspendSignal());
  }
  return previous;
}

bool SystemThread::Wait(uint32_t timeout_ms) {
  std::unique_lock lock(state_->mutex);
  const auto ended = [&] { return state_->ended.load(); };
  if (timeout_ms == kInfiniteWait) {
    state_->changed.wait(lock, ended);
    return true;
  }
  return state_->changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), ended);
}

uint32_t SystemThread::ExitCode() const { return state_->exit_code; }

TerminateOutcome SystemThread::Terminate(uint32_t exit_code) {
  static std::once_flag system_code_found;
  std::call_once(system_code_found, process::FindSystemCode);
  std::unique_lock lock(state_->mutex);
  if (state_->ended || state_->terminating) {
    SetLastError(kErrorInvalidHandle);
    return TerminateOutcome::kNotRunning;
  }
  state_->terminating = true;
  state_->exit_code = exit_code;
  // A suspended thread resumes first: the suspension's handler is no place
  // to end in. It may be on its way into the handler still, where the
  // signal waits for its sigsuspend.
  const bool suspended = state_->suspend_count.exchange(0) > 0;
  // What it would have done but for its suspension is not known.
  const char before = suspended ? 0 : KernelState(state_->thread_id);
  const bool waits = before == 'S' || before == 'D';
  state_->changed.notify_all();
  pthread_cancel(state_->thread);
  if (suspended) pthread_kill(state_->thread, SuspendSignal());
  if (EndsWithinGrace(*state_, lock, waits)) return TerminateOutcome::kEnded;
  // While ended is false under the lock the thread has not passed its end,
  // so its id is still valid for a signal.
  state_->park_requested = true;
  pthread_kill(state_->thread, TerminateSignal());
  lock.unlock();
  // Asked again each time the handler found no place to stop at; a thread
  // that blocks the signal is not asked again (it stays pending).
  const auto limit = std::chrono::steady_clock::now() + kParkWait;
  uint32_t deferrals = 0;
  while (!state_->ended && !state_->parked_for_good && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (const uint32_t now = state_->park_deferrals.load(); now != deferrals) {
      deferrals = now;
      lock.lock();
      if (!state_->ended) pthread_kill(state_->thread, TerminateSignal());
      lock.unlock();
    }
  }
  lock.lock();
  if (state_->ended) return TerminateOutcome::kEnded;
  if (!state_->parked_for_good) return TerminateOutcome::kAbandoned;
  state_->ended = true;
  state_->changed.notify_all();
  return TerminateOutcome::kParked;
}

int SystemThread::Priority() const { return state_->priority.load(); }

void SystemThread::SetPriority(int priority) {
  state_->priority = priority;
  std::lock_guard lock(state_->mutex);
  if (!state_->ended) ApplyNice(*state_, state_->thread_id);
}

ThreadParkZone::ThreadParkZone(bool parkable)
    : outer_(OwnParkable().load(std::memory_order_relaxed)), parkable_(parkable) {
  if (outer_ || parkable_) ParkIfRequested();
  OwnParkable().store(parkable, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

ThreadParkZone::~ThreadParkZone() {
  // The zone's edge is the first clean-up of the library's that a
  // terminated routine's unwind reaches.
  if (CurrentThreadIsTerminated()) ForgetFramesBelow(__builtin_frame_address(0));
  std::atomic_signal_fence(std::memory_order_seq_cst);
  OwnParkable().store(outer_, std::memory_order_relaxed);
  if (outer_ || parkable_) ParkIfRequested();
}

TerminationDeferral::TerminationDeferral() : previous_state_(PTHREAD_CANCEL_ENABLE) {
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous_state_);
}

TerminationDeferral::~TerminationDeferral() { pthread_setcancelstate(previous_state_, nullptr); }

void RethrowThreadTermination() {
  // The cancellation unwinds as a foreign exception, for which the C++
  // runtime keeps no object; so it is the one that leaves no current
  // exception. (Catching it by its type, abi::__forced_unwind, binds a
  // reference to that missing object.)
  if (std::current_exception() != nullptr) return;
  ForgetFramesBelow(__builtin_frame_address(0));
  throw;
}

uint32_t CurrentThreadId() { return static_cast<uint32_t>(gettid()); }

bool CurrentThreadIsTerminated() { return t_state != nullptr ? t_state->terminating.load() : t_terminated; }

int CurrentThreadPriority() { return t_state != nullptr ? t_state->priority.load() : t_priority; }

void SetCurrentThreadPriority(int priority) {
  if (t_state != nullptr) {
    t_state->priority = priority;
    ApplyNice(*t_state, gettid());
  } else {
    t_priority = priority;
    process::SetThreadNice(gettid(), process::ProcessNice(), process::NiceOffsetOfWindowsPriority(priority));
    process::SetThreadPolicy(gettid(), priority);
  }
}

}  // namespace platform
