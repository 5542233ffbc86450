// Thread: a system thread that a derived class fills with run. The owner
// starts, stops, suspends and waits for it; run polls the stop flag (or
// sleeps with Thread::sleep, which wakes for it). Times are in 100-ns units.
// Every library thread registers itself with the process's thread registry
// while it runs, unless the driver library registers its threads itself.
#pragma once

#include <bvc/error_code.h>
#include <bvc/string.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
class SystemThread;
}

namespace BVC {

inline constexpr ErrorCode kThreadAlreadyRunning = 0x10211000;
inline constexpr ErrorCode kThreadCreationFailed = 0x10212000;
// The exit code of a thread ended by a processor exception.
inline constexpr ErrorCode kThreadProcessorException = 0x10090000;
// The exit code of a terminated thread.
inline constexpr ErrorCode kThreadTerminated = kErrorInternal;

class Thread {
 public:
  enum State : std::uint32_t {
    kCreated = 0,  // or starting
    kRunning = 1,
    kSuspended = 2,
    kEnded = 3,
    kCreationFailed = 4,
    kTerminated = 5,  // killed, or ended by a processor exception
  };
  // 100 ms.
  static constexpr std::uint32_t kDefaultTimeout = 1000000;

  Thread();
  // Stops the thread with the default timeout. A derived class whose run
  // uses its own members stops the thread in its own destructor.
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // kThreadAlreadyRunning when running or suspended; kThreadCreationFailed
  // with the system's error (state kCreationFailed) when no thread could be
  // made; else 0. The exit code is not reset.
  ErrorCode start(const char* name);
  // 0: the default timeout. On return the thread has left this object for
  // good (also one that ended by a processor exception and is still closing).
  void stop(std::uint32_t timeout = 0);
  bool stopAndWait(std::uint32_t timeout);
  // True once the thread has ended within the timeout (0: no limit); false
  // for one that could not be created, was terminated or was ended by a
  // processor exception (also one still unwinding it when the wait began).
  bool wait(std::uint32_t timeout);
  // True once the thread has left state kCreated (0: wait however long).
  bool waitStarted(std::uint32_t timeout);
  std::uint32_t state();
  // Sleeps in slices of at most 50 ms, waking early when the stop flag is
  // set; true when it is still clear.
  bool sleep(std::uint32_t time);
  void suspend();
  void resume();
  // Ends the thread (exit code kThreadTerminated, state kTerminated) at its
  // next cancellation point, any blocking call, unwinding its frames, and
  // waits for that; a thread that never blocks is ended where it is. The
  // thread's registry entry is removed here, once it has ended. Returns
  // within about a second: a thread that cannot be stopped (it blocks the
  // termination, platform::SystemThread::Terminate) is abandoned, and its
  // owner must keep this object for good, since its routine may still run
  // on it; nothing waits for it any more.
  void terminate();
  // Terminated, but could not be stopped: it runs on.
  bool abandoned() const { return abandoned_; }
  // Terminated where it stood, without unwinding: what its frames held
  // (a lock its routine took) stays taken.
  bool stoppedWhereItStood() const { return stopped_where_it_stood_; }
  int getPriority() const;
  void setPriority(int priority);
  // Forgets the handle, state and stop flag of a thread that does not run
  // (state kCreated or kEnded); nothing else is copied from other.
  void assign(const Thread& other);

  std::uint32_t exitCode() const { return exit_code_; }
  std::uint32_t threadId() const { return thread_id_; }
  bool stopRequested() const { return stop_flag_; }
  const String& name() const { return name_; }
  std::uint32_t defaultTimeout() const { return default_timeout_; }
  void setDefaultTimeout(std::uint32_t timeout) { default_timeout_ = timeout; }
  // A thread that keeps its handle after its end can still be asked for it.
  void setKeepHandle(bool keep) { keep_handle_ = keep; }
  // The system thread, null once its handle is closed.
  std::shared_ptr<platform::SystemThread> handle() const;

 protected:
  // The end of the thread, on the thread itself: running becomes ended, the
  // registry forgets the thread, the handle is closed unless kept.
  virtual void exit();
  virtual std::uint32_t run() = 0;

 private:
  static std::uint32_t threadStartRoutine(Thread* thread);
  void runGuarded();
  void setHandle(std::shared_ptr<platform::SystemThread> handle);
  // Waits until the system thread has returned from its routine, unless
  // called on that thread.
  void awaitRoutineEnd();

  std::atomic<std::uint32_t> exit_code_{0};
  mutable std::mutex handle_mutex_;
  std::shared_ptr<platform::SystemThread> handle_;
  // The last thread started, kept when its handle is closed, so that no
  // routine still runs on this object when it is restarted or destroyed.
  std::shared_ptr<platform::SystemThread> routine_thread_;
  std::atomic<std::uint32_t> thread_id_{0};
  std::atomic<std::uint32_t> state_{kCreated};
  std::atomic<bool> stop_flag_{false};
  std::atomic<bool> keep_handle_{false};
  std::atomic<bool> abandoned_{false};
  std::atomic<bool> stopped_where_it_stood_{false};
  std::uint32_t default_timeout_ = kDefaultTimeout;
  String name_;
};

// A plain sleep of time / 10000 ms.
void sleepFor(std::uint32_t time);

// The process's thread registry: one entry per library thread while it
// runs, so that its per-thread data exists exactly that long.
struct TlsData {
  void* runtime_data = nullptr;  // the thread's per-thread record of the run time
  std::uint32_t thread_id = 0;
};
void registerThread();
// The calling thread's entry; nothing on a thread being terminated.
void unregisterThread();
// Every entry of the thread: the terminator's removal once a terminated
// thread has ended (its own unwinding takes locks the thread sanitizer
// cannot follow).
void forgetThread(std::uint32_t thread_id);
// Registers the calling thread / deletes the registry: the driver library's
// process attach and detach.
void processAttach();
void processDetach();
// Set by the driver library on process attach: its entry code registers
// threads itself, and Thread leaves the registry alone.
void setThreadRegistrationByLibrary(bool by_library);
std::vector<TlsData> registeredThreads();

}  // namespace BVC
