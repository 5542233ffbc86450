// Thread on the platform's system threads: start, the guarded run, the
// states, stopping, waiting, suspending and terminating.
#include <bvc/processor_exception.h>
#include <bvc/thread.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/named_objects.h"
#include "platform/processor_exceptions.h"
#include "platform/system_thread.h"
#include "platform/windows_errors.h"
#include "system/thread_registration.h"

namespace BVC {
namespace {

// Thread::sleep and waitStarted look at their flags at least this often.
constexpr std::uint32_t kSliceTime = 500000;  // 50 ms

// Thread::wait: 0 waits for ever, 1..9999 wait 1 ms.
std::uint32_t threadWaitMilliseconds(std::uint32_t time) {
  if (time == 0) return platform::kInfiniteWait;
  return std::max<std::uint32_t>(time / 10000, 1);
}

}  // namespace

Thread::Thread() = default;

Thread::~Thread() { stop(default_timeout_); }

void Thread::awaitRoutineEnd() {
  if (abandoned_) return;
  if (routine_thread_ != nullptr && routine_thread_->Id() != platform::CurrentThreadId()) {
    routine_thread_->Wait(platform::kInfiniteWait);
  }
}

std::shared_ptr<platform::SystemThread> Thread::handle() const {
  std::lock_guard lock(handle_mutex_);
  return handle_;
}

void Thread::setHandle(std::shared_ptr<platform::SystemThread> handle) {
  std::lock_guard lock(handle_mutex_);
  handle_ = std::move(handle);
}

ErrorCode Thread::start(const char* name) {
  const std::uint32_t current = state_;
  if (current == kRunning || current == kSuspended || abandoned_) return kThreadAlreadyRunning;
  awaitRoutineEnd();  // a thread that ended may still be closing
  name_ = name != nullptr ? name : "";
  state_ = kCreated;
  stop_flag_ = false;
  std::shared_ptr<platform::SystemThread> created = platform::SystemThread::Create(
      [this] { return threadStartRoutine(this); }, true, platform::CurrentThreadPriority());
  if (created == nullptr) {
    state_ = kCreationFailed;
    return codeWithSystemError(kThreadCreationFailed, platform::LastError());
  }
  routine_thread_ = created;
  setHandle(created);
  created->Resume();
  return 0;
}

// The bookkeeping around run is the library's: a termination does not stop
// the thread inside it, only inside run.
std::uint32_t Thread::threadStartRoutine(Thread* thread) {
  const platform::ThreadParkZone bookkeeping(false);
  if (!detail::threadRegistrationByLibrary()) registerThread();
  // A terminated thread unwinds from wherever it was cancelled and never
  // comes back here: its state and its registry entry are the terminator's.
  thread->runGuarded();
  const std::uint32_t exit_code = thread->exit_code_;
  thread->exit();
  return exit_code;
}

void Thread::runGuarded() {
  state_ = kRunning;
  thread_id_ = platform::CurrentThreadId();
  std::uint32_t result = 0;
  std::optional<platform::ProcessorFault> fault;
  try {
    fault = platform::RunGuarded([&] {
      const platform::ThreadParkZone routine(true);
      result = run();
    });
  } catch (...) {
    platform::RethrowThreadTermination();  // a terminate: the thread must unwind to its end
    // An exception that leaves run ends the thread as a processor exception does.
    fault = platform::ProcessorFault{};
  }
  if (fault) {
    ExceptionRecord record{fault->code, 0, fault->address};
    const ExceptionPointers pointers{&record, nullptr};
    storeExceptionPointers(&pointers);
    state_ = kTerminated;
    exit_code_ = kThreadProcessorException;
    return;
  }
  if (result != 0) exit_code_ = result;
  state_ = kEnded;
}

void Thread::exit() {
  std::uint32_t running = kRunning;
  state_.compare_exchange_strong(running, kEnded);
  if (!detail::threadRegistrationByLibrary()) unregisterThread();
  if (!keep_handle_) setHandle(nullptr);
}

std::uint32_t Thread::state() {
  const std::uint32_t stored = state_;
  if (stored != kRunning && stored != kSuspended) return stored;
  const auto system_thread = handle();
  if (system_thread != nullptr && system_thread->ExitCode() == platform::kStillActive) return kRunning;
  std::uint32_t expected = stored;
  state_.compare_exchange_strong(expected, kEnded);
  return state_;
}

bool Thread::sleep(std::uint32_t time) {
  auto remaining = std::chrono::milliseconds(time / 10000);
  while (remaining.count() > 0 && !stop_flag_) {
    const auto slice = std::min(remaining, std::chrono::milliseconds(kSliceTime / 10000));
    std::this_thread::sleep_for(slice);
    remaining -= slice;
  }
  return !stop_flag_;
}

void sleepFor(std::uint32_t time) { std::this_thread::sleep_for(std::chrono::milliseconds(time / 10000)); }

bool Thread::waitStarted(std::uint32_t timeout) {
  std::uint32_t remaining = timeout;
  while (state_ == kCreated) {
    if (timeout != 0 && remaining == 0) return false;
    const std::uint32_t slice = timeout == 0 ? kSliceTime : std::min(remaining, kSliceTime);
    sleep(slice);
    if (timeout != 0) remaining -= slice;
  }
  return true;
}

bool Thread::wait(std::uint32_t timeout) {
  if (!waitStarted(timeout)) return false;
  if (state() != kRunning && state_ != kEnded) return false;
  const auto system_thread = handle();
  // A thread that has closed its own handle has ended.
  const bool ended = system_thread == nullptr || system_thread->Wait(threadWaitMilliseconds(timeout));
  // Seen running while it was still unwinding a processor exception, the
  // thread has ended in the terminated state all the same: the answer must
  // not depend on when the wait began.
  return ended && state_ != kTerminated;
}

bool Thread::stopAndWait(std::uint32_t timeout) {
  stop_flag_ = true;
  return wait(timeout);
}

void Thread::stop(std::uint32_t timeout) {
  if (timeout == 0) timeout = default_timeout_;
  // A thread started a moment ago may not run yet; it is stopped once it does.
  if (routine_thread_ != nullptr) waitStarted(timeout);
  const auto alive = [this] {
    const std::uint32_t now = state();
    return now == kRunning || state_ == kSuspended;
  };
  if (alive()) {
    stopAndWait(timeout);
    if (alive()) terminate();
  }
  awaitRoutineEnd();
}

void Thread::suspend() {
  const std::uint32_t current = state();
  if (current != kRunning && state_ != kSuspended) return;
  const auto system_thread = handle();
  if (system_thread != nullptr && system_thread->Suspend() >= 0) state_ = kSuspended;
}

void Thread::resume() {
  if (state_ != kSuspended) return;
  const auto system_thread = handle();
  if (system_thread == nullptr) return;
  const std::int32_t previous = system_thread->Resume();
  if (previous < 2) state_ = kRunning;
}

void Thread::terminate() {
  const auto system_thread = handle();
  if (system_thread == nullptr) return;
  const platform::TerminateOutcome outcome = system_thread->Terminate(kThreadTerminated);
  if (outcome == platform::TerminateOutcome::kNotRunning) return;
  // An abandoned thread may still use its registry entry and this object:
  // neither is waited for nor taken from under it.
  if (outcome == platform::TerminateOutcome::kAbandoned) {
    abandoned_ = true;
  } else {
    stopped_where_it_stood_ = outcome == platform::TerminateOutcome::kParked;
    system_thread->Wait(platform::kInfiniteWait);
    forgetThread(system_thread->Id());
  }
  exit_code_ = kThreadTerminated;
  state_ = kTerminated;
}

int Thread::getPriority() const {
  const auto system_thread = handle();
  return system_thread != nullptr ? system_thread->Priority() : platform::kThreadPriorityNormal;
}

void Thread::setPriority(int priority) {
  if (const auto system_thread = handle()) system_thread->SetPriority(priority);
}

void Thread::assign(const Thread& other) {
  const std::uint32_t current = state_;
  if (&other == this || (current != kCreated && current != kEnded)) return;
  setHandle(nullptr);
  state_ = kCreated;
  stop_flag_ = false;
}

}  // namespace BVC
