// Threads as Windows makes them: created suspended or running, suspended and
// resumed by count from another thread, terminated, waited for with a
// time-out, with an exit code and a Windows priority. A SystemThread object
// is the thread's handle; destroying it closes the handle, the thread runs on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// GetExitCodeThread's answer while the thread runs.
inline constexpr uint32_t kStillActive = 259;

// Windows thread priorities (THREAD_PRIORITY_...).
inline constexpr int kThreadPriorityIdle = -15;
inline constexpr int kThreadPriorityLowest = -2;
inline constexpr int kThreadPriorityNormal = 0;
inline constexpr int kThreadPriorityHighest = 2;
inline constexpr int kThreadPriorityTimeCritical = 15;

// What Terminate did.
enum class TerminateOutcome {
  kNotRunning,  // the thread had ended, or its termination had begun already
  kEnded,       // ended at a cancellation point, its frames unwound
  kParked,      // stopped for good where it stood; counts as ended
  // Could not be stopped within the wait (it blocks the termination signal,
  // or never leaves the places where it may not stop): it runs on, and its
  // end is nobody's to wait for. It stops at the first place it may.
  kAbandoned,
};

class SystemThread {
 public:
  // The routine's result is the thread's exit code.
  using Routine = std::function<uint32_t()>;

  // CreateThread with the given priority; a suspended thread starts with
  // its first Resume. nullptr (last error set) when no thread can be made.
  static std::unique_ptr<SystemThread> Create(Routine routine, bool suspended, int priority);
  ~SystemThread();
  SystemThread(const SystemThread&) = delete;
  SystemThread& operator=(const SystemThread&) = delete;

  uint32_t Id() const;
  // SuspendThread: stops the thread wherever it is (at the next point where
  // the system can hand it a signal) and returns once it has stopped; the
  // previous suspend count, or -1 for a thread that has ended.
  int32_t Suspend();
  // ResumeThread: the previous suspend count; at 1 the thread runs on.
  int32_t Resume();
  // WaitForSingleObject: true once the thread has ended, false after
  // timeout_ms (kInfiniteWait of named_objects.h: no limit).
  bool Wait(uint32_t timeout_ms);
  // kStillActive while the thread runs, then its exit code.
  uint32_t ExitCode() const;
  // TerminateThread: the thread ends with exit_code at its next
  // cancellation point (any blocking call: a wait, a sleep, file input or
  // output), its frames unwound (pthread_cancel); a suspended thread first
  // resumes. One that reaches no cancellation point within 20 ms (a loop
  // that never blocks; of the thread's own time on a processor where it
  // waited when it was cancelled, to unwind on a busy machine, for at most
  // 10 s) is stopped for good where it is and counts as ended
  // once stopped: none of its frames runs any clean-up, as on Windows, so
  // it keeps its stack, the memory its frames hold and any lock its own
  // code took (that lock stays taken). It is stopped only where it holds
  // nothing the process needs: inside its routine (ThreadParkZone), never
  // inside the system's libraries (the memory allocator's lock among what
  // they hold); elsewhere it is asked again as it moves on, at the latest
  // as it crosses into or out of a zone. Returns within about 1 s, one
  // that waited and is starved of a processor within about 11 s.
  TerminateOutcome Terminate(uint32_t exit_code);
  int Priority() const;
  // Best effort on the host: the thread's nice value follows the priority
  // as far as the system allows; Priority() reports what was set.
  void SetPriority(int priority);

  struct State;

 private:
  explicit SystemThread(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

// A thread's handle handed to a caller as a 32-bit value (the handle a
// Windows function returns, which its caller closes): it keeps the thread
// reachable, ended or not, until CloseThreadHandle. 0 (kErrorInvalidHandle)
// for no thread.
uint32_t OpenThreadHandle(std::shared_ptr<SystemThread> thread);
// The thread of an open handle value; null for any other value.
std::shared_ptr<SystemThread> ThreadFromHandle(uint32_t handle);
// CloseHandle: false (kErrorInvalidHandle) for a value that is not open.
bool CloseThreadHandle(uint32_t handle);

// Marks, for as long as it lives, whether the calling thread may be stopped
// where it stands by a termination (SystemThread::Terminate): parkable, it
// runs code whose stop leaves nothing of the process's taken (a caller's
// routine); not parkable, code of the process's own (a library's exports,
// the bookkeeping of its threads). A SystemThread's routine runs in a
// parkable zone; any other code is not parkable. A thread whose stop is
// pending stops as it crosses the zone's edge, in or out, unless both sides
// are the process's own code: a zone of its own inside another (a lock taken
// inside an export) is no edge to stop at, the outer code holds its locks.
class ThreadParkZone {
 public:
  explicit ThreadParkZone(bool parkable);
  ~ThreadParkZone();
  ThreadParkZone(const ThreadParkZone&) = delete;
  ThreadParkZone& operator=(const ThreadParkZone&) = delete;

 private:
  bool outer_;
  bool parkable_;
};

// std::lock_guard for a lock of the process's own code that a caller's
// routine may take without an export's frame around it (a port's, on the
// direct path): the holder is not parkable while it holds it, so that a
// termination never leaves it taken for the rest of the process (a device's
// close) to wait on for ever. Taken and given back in a zone of its own.
template <class Mutex>
class ParkFreeLock {
 public:
  explicit ParkFreeLock(Mutex& mutex) : zone_(false), lock_(mutex) {}
  ParkFreeLock(const ParkFreeLock&) = delete;
  ParkFreeLock& operator=(const ParkFreeLock&) = delete;

 private:
  ThreadParkZone zone_;  // first in, last out: the lock lies inside the zone
  std::lock_guard<Mutex> lock_;
};

// Holds a termination back from the waits inside it, for as long as it
// lives: the thread unwinds at its first cancellation point after it. For a
// wait that may lie where no unwind may pass (a lock taken in a destructor).
class TerminationDeferral {
 public:
  TerminationDeferral();
  ~TerminationDeferral();
  TerminationDeferral(const TerminationDeferral&) = delete;
  TerminationDeferral& operator=(const TerminationDeferral&) = delete;

 private:
  int previous_state_;
};

// For the first statement of a catch (...) that ends what it catches: a
// terminated thread's unwind (Terminate's cancellation) is no exception of
// the program and must go on to the thread's start, so it is thrown on; an
// exception of the program returns to the handler.
void RethrowThreadTermination();

// GetCurrentThreadId.
uint32_t CurrentThreadId();
// True on a SystemThread whose termination has begun. Such a thread may be
// cut off anywhere, and the locks it takes while it unwinds from a blocking
// call are not seen by the thread sanitizer: shared bookkeeping of its end
// is left to its terminator, which waits for that end.
bool CurrentThreadIsTerminated();
// The calling thread's priority as set by SetCurrentThreadPriority or
// SystemThread::SetPriority (normal for a thread nobody set).
int CurrentThreadPriority();
void SetCurrentThreadPriority(int priority);
// Off at start: time-critical threads keep the normal policy with the
// lowest nice value. On (or off with the environment variable
// TORVIK_REALTIME=1): threads made time-critical from now on ask for the
// host's real-time FIFO policy, and the process's memory is locked in RAM
// when the host permits it without limit; a refusal of either leaves
// things as they were. Off again unlocks the memory.
void SetRealTimeScheduling(bool on);
// The user's request for real-time scheduling: the environment variable
// TORVIK_REALTIME=1.
bool RealTimeRequestedByEnvironment();
// Why the host refuses the real-time FIFO policy to this process's threads
// (asked on a short-lived thread of its own), empty when it grants it. It
// takes the RLIMIT_RTPRIO limit (ulimit -r) or the CAP_SYS_NICE capability.
std::string RealTimeSchedulingRefusal();
// Tests: a probe answers in place of the host; nullptr restores the host.
using RealTimeProbe = std::string (*)();
void SetRealTimeProbe(RealTimeProbe probe);

}  // namespace platform
