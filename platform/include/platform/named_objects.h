// The kernel objects of Windows that processes share by name: mutexes,
// events, semaphores and file mappings. A named object lives in POSIX shared
// memory ("/<namespace>.<kind>.<name>") while any process holds it open and
// is removed with its last close; an empty name makes an unnamed object that
// only its holder reaches. Waits take milliseconds (kInfiniteWait: no
// limit) on the monotonic clock; the mutex's timed wait goes by the wall
// clock, the only clock its system call offers. Failures set the thread's
// last error (windows_errors.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

inline constexpr uint32_t kInfiniteWait = 0xFFFFFFFF;

enum class WaitResult : uint8_t {
  kSignaled,
  kAbandoned,  // a mutex whose holder ended without releasing it; the caller holds it now
  kTimedOut,
  kFailed,
};

// The prefix that keeps the suite's objects apart from other users' and
// other Windows systems': "torvik-<user id>-<16 hex digits of the Windows
// root's real path>" unless set (tests give each run its own), so that two
// programs of one user with different Windows roots never share a machine.
std::string ObjectNamespace();
// An empty prefix restores the default.
void SetObjectNamespace(const std::string& prefix);

namespace objects {
class ObjectSegment;
}

// A mutex that processes share: recursive (its holder may wait on it again
// and releases it as often), and robust: when the thread that holds it ends,
// in this process or another, the next wait gets it with kAbandoned.
class NamedMutex {
 public:
  // CreateMutex, not owned. existed tells whether the name was in use.
  static std::unique_ptr<NamedMutex> Create(std::string_view name, bool* existed = nullptr);
  ~NamedMutex();

  WaitResult Wait(uint32_t timeout_ms);
  // False (kErrorNotOwner) when the calling thread does not hold it.
  bool Release();

 private:
  explicit NamedMutex(std::unique_ptr<objects::ObjectSegment> segment);
  std::unique_ptr<objects::ObjectSegment> segment_;
};

class NamedEvent {
 public:
  // CreateEvent: auto-reset events let one waiter through per set and reset
  // themselves; manual-reset events stay set until reset.
  static std::unique_ptr<NamedEvent> Create(std::string_view name, bool manual_reset, bool initially_set,
                                            bool* existed = nullptr);
  // OpenEvent: the event must exist (else kErrorFileNotFound).
  static std::unique_ptr<NamedEvent> Open(std::string_view name);
  ~NamedEvent();

  bool Set();
  bool Reset();
  // Lets the threads waiting now through (an auto-reset event: one of them)
  // and leaves the event reset.
  bool Pulse();
  WaitResult Wait(uint32_t timeout_ms);

 private:
  explicit NamedEvent(std::unique_ptr<objects::ObjectSegment> segment);
  std::unique_ptr<objects::ObjectSegment> segment_;
};

class NamedSemaphore {
 public:
  // CreateSemaphore: 0 <= initial <= maximum, maximum >= 1 (else kErrorInvalidParameter).
  static std::unique_ptr<NamedSemaphore> Create(std::string_view name, int32_t initial, int32_t maximum,
                                                bool* existed = nullptr);
  static std::unique_ptr<NamedSemaphore> Open(std::string_view name);
  ~NamedSemaphore();

  WaitResult Wait(uint32_t timeout_ms);
  // ReleaseSemaphore: false (kErrorTooManyPosts) when the count would pass
  // the maximum, which leaves it unchanged. previous gets the count before.
  bool Release(int32_t count, int32_t* previous = nullptr);

 private:
  explicit NamedSemaphore(std::unique_ptr<objects::ObjectSegment> segment);
  std::unique_ptr<objects::ObjectSegment> segment_;
};

// A file mapping in the paging file: zero-filled memory of a fixed size,
// mapped for reading and writing. Opening an existing mapping keeps its
// creator's size.
// Each view lies below 2 GiB, as in a 32-bit process, while there is room.
class FileMapping {
 public:
  static std::unique_ptr<FileMapping> Create(std::string_view name, uint32_t size, bool* existed = nullptr);
  static std::unique_ptr<FileMapping> Open(std::string_view name);
  ~FileMapping();

  // The whole mapping, valid while this object lives.
  void* View() const;
  uint32_t Size() const;

 private:
  explicit FileMapping(std::unique_ptr<objects::ObjectSegment> segment);
  std::unique_ptr<objects::ObjectSegment> segment_;
};

}  // namespace platform
