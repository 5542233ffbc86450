// The library's locks and the Windows kernel objects processes share: the
// quick mutex, the process-wide critical section, mutexes, events and
// semaphores. Times are in 100-ns units; 0 waits for ever and 1..9999 polls.
// Named objects are created so that everyone may use them.
#pragma once

#include <bvc/error_code.h>
#include <bvc/string.h>
#include <bvc/synchronizable.h>

#include <cstdint>
#include <memory>
#include <mutex>

namespace platform {
class NamedEvent;
class NamedMutex;
class NamedSemaphore;
}  // namespace platform

namespace BVC {

// Error codes of the waits (the system's error number is ORed in).
inline constexpr ErrorCode kMutexAbandoned = 0x17021000;
inline constexpr ErrorCode kMutexRequestFailed = 0x17022000;
inline constexpr ErrorCode kEventWaitFailed = 0x17020000;
inline constexpr ErrorCode kSemaphoreWaitFailed = 0x101D0000;
// The driver library's build reports failed creations with this code.
inline constexpr ErrorCode kObjectCreationFailed = 0x10210000;

// Selects the constructors that open an existing object by name.
struct OpenExisting {};
inline constexpr OpenExisting kOpenExisting{};

// The library's ordinary lock; re-entrant for its holder, like the
// system's critical sections. Usable as a Synchronizable's lock object.
class QuickMutex : public Lockable {
 public:
  QuickMutex();
  ~QuickMutex() override;
  QuickMutex(const QuickMutex&) = delete;
  QuickMutex& operator=(const QuickMutex&) = delete;

  bool enter();
  void leave();
  void lock() override { enter(); }
  void unlock() override { leave(); }

 private:
  std::unique_ptr<std::recursive_mutex> section_;
};

// Holds a quick mutex for a scope.
class CritSectLock {
 public:
  explicit CritSectLock(QuickMutex& section) : section_(&section) { section_->enter(); }
  ~CritSectLock() { section_->leave(); }
  CritSectLock(const CritSectLock&) = delete;
  CritSectLock& operator=(const CritSectLock&) = delete;

 private:
  QuickMutex* section_;
};

// One process-wide lock whose holder runs at time-critical priority for as
// long as it holds it: the object enters it and raises the priority, its
// end restores the priority and leaves. The holder may nest; only the
// outermost exit restores the priority it had before.
class CriticalSection {
 public:
  CriticalSection();
  ~CriticalSection() { leave(); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  // Leaves early; the end does nothing more.
  void leave();

 private:
  bool held_ = true;
};

class Mutex {
 public:
  // Creates or opens the mutex of that name (null or empty: unnamed), not owned.
  explicit Mutex(const char* name = nullptr);
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // True when obtained, false on time-out. Throws XError kMutexAbandoned
  // "Mutex::request; abandoned" when the holder ended without releasing it
  // (the caller holds it then), and kMutexRequestFailed with the system's
  // error on any other failure.
  bool request(std::uint32_t timeout);
  bool release();

  // Requests without limit in its constructor, releases in its destructor.
  class Lock {
   public:
    explicit Lock(Mutex& mutex) : mutex_(mutex) { mutex_.request(0); }
    ~Lock() { mutex_.release(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    Mutex& mutex_;
  };

 private:
  std::unique_ptr<platform::NamedMutex> handle_;
};

class Event {
 public:
  // Unnamed, auto-reset, not signalled.
  Event();
  // Created or opened by name, not signalled.
  Event(const char* name, bool manual_reset);
  // An existing event; no handle when there is none (the next wait throws).
  Event(OpenExisting, const char* name);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  bool set();
  bool reset();
  bool pulse();
  // True when signalled, false on time-out; a failure throws XError
  // kEventWaitFailed with the system's error.
  bool wait(std::uint32_t timeout);
  bool isValid() const { return handle_ != nullptr; }

 private:
  std::unique_ptr<platform::NamedEvent> handle_;
};

class Semaphore {
 public:
  // Unnamed, count 1 of 1.
  Semaphore();
  // Created or opened by name with count 1 of 1.
  explicit Semaphore(const char* name);
  // Created or opened: an empty name makes it unnamed, initial -1 means the maximum.
  Semaphore(const char* name, std::int32_t maximum, std::int32_t initial);
  Semaphore(OpenExisting, const char* name);
  ~Semaphore();
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // True when obtained, false on time-out; a failure throws XError
  // kSemaphoreWaitFailed with the system's error.
  bool wait(std::uint32_t timeout);
  bool release(std::int32_t count = 1);
  const String& name() const { return name_; }
  bool isValid() const { return handle_ != nullptr; }

 private:
  std::unique_ptr<platform::NamedSemaphore> handle_;
  String name_;
};

}  // namespace BVC
