// Processor exceptions of a thread as Windows exception codes: a fault inside
// a guarded call returns to the guard instead of ending the process, as a
// structured exception handler catches it on Windows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace platform {

// The Windows exception codes the guard reports.
inline constexpr uint32_t kExceptionAccessViolation = 0xC0000005;
inline constexpr uint32_t kExceptionIllegalInstruction = 0xC000001D;
inline constexpr uint32_t kExceptionFloatDivideByZero = 0xC000008E;
inline constexpr uint32_t kExceptionFloatInexactResult = 0xC000008F;
inline constexpr uint32_t kExceptionFloatInvalidOperation = 0xC0000090;
inline constexpr uint32_t kExceptionFloatOverflow = 0xC0000091;
inline constexpr uint32_t kExceptionFloatUnderflow = 0xC0000093;
inline constexpr uint32_t kExceptionIntegerDivideByZero = 0xC0000094;
inline constexpr uint32_t kExceptionIntegerOverflow = 0xC0000095;

struct ProcessorFault {
  uint32_t code = 0;
  void* address = nullptr;  // the faulting data address (SIGSEGV, SIGBUS) or instruction
};

// Runs body on the calling thread. A processor fault of body on this thread
// (SIGSEGV or SIGBUS, an access violation; SIGILL; SIGFPE) ends it at once,
// without unwinding its frames (so it must hold no lock and own nothing it
// cannot lose), and comes back as the fault; nullopt when body returned.
// Guards nest; a C++ exception passes through. A fault outside every guard
// goes to the handler installed before the first guard (a virtual
// machine's, say), or ends the process as it would have without guards; so
// does one of those signals that someone sent (kill, tgkill, raise), which
// is no fault of body's, also inside a guard.
std::optional<ProcessorFault> RunGuarded(const std::function<void()>& body);

// A release that a fault's jump cannot skip. From its construction to its
// end, a processor fault that the calling thread's innermost guard catches
// calls release(context) before RunGuarded returns the fault (the later
// registrations first), as the frames the jump skipped would have released
// what they held: the locks an export holds around code that may fault.
// context must not lie in those frames (the guard's calls reuse their
// stack): a lock, an object on the heap. Outside every guard it does
// nothing; so does one past the guard's room for kFaultReleases.
inline constexpr int kFaultReleases = 16;
class FaultRelease {
 public:
  FaultRelease(void (*release)(void*), void* context);
  ~FaultRelease();
  FaultRelease(const FaultRelease&) = delete;
  FaultRelease& operator=(const FaultRelease&) = delete;

 private:
  void* guard_ = nullptr;
  int index_ = -1;
};

// Holds a mutex for its scope (or until unlock), released by a fault's jump
// out of that scope too (FaultRelease).
template <class Mutex>
class FaultReleasedLock {
 public:
  explicit FaultReleasedLock(Mutex& mutex) : mutex_(mutex) {
    mutex_.lock();
    held_.emplace(&Unlock, &mutex_);
  }
  ~FaultReleasedLock() { unlock(); }
  FaultReleasedLock(const FaultReleasedLock&) = delete;
  FaultReleasedLock& operator=(const FaultReleasedLock&) = delete;

  void unlock() {
    if (!held_) return;
    held_.reset();
    mutex_.unlock();
  }

 private:
  static void Unlock(void* mutex) { static_cast<Mutex*>(mutex)->unlock(); }

  Mutex& mutex_;
  std::optional<FaultRelease> held_;
};

// A mutex that only FaultReleasedLock takes: no path that holds it is left
// holding it by a fault's jump.
template <class Mutex>
class FaultReleasedMutex {
 private:
  friend class FaultReleasedLock<FaultReleasedMutex>;
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }
  Mutex mutex_;
};

// Runs body on the calling thread with its guards set aside: a fault in it
// goes where a fault outside every guard goes. For code whose faults are
// its own business, such as a Java virtual machine's compiled code, which
// faults on purpose at null pointers and safepoints.
void RunUnguarded(const std::function<void()>& body);

}  // namespace platform
