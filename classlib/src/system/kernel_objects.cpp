// Mutex, Event and Semaphore on the platform's shared objects, with the
// library's error codes and the two builds' ways of handling failed creation.
#include <bvc/build_variant.h>
#include <bvc/error_report.h>
#include <bvc/exceptions.h>
#include <bvc/sync_objects.h>

#include "platform/named_objects.h"
#include "platform/windows_errors.h"
#include "system/wait_time.h"

namespace BVC {
namespace {

// Wraps the platform's named objects so that a failed creation does not throw: the object is then
// left with a null handle. Setting, resetting, pulsing and releasing answer false on such a
// handle, while waiting throws an XError that carries the system's error. Waits turn the caller's
// timeout into milliseconds and return true for signalled and false for a time-out. A null name is
// passed on as an empty one.
const char* nameOrEmpty(const char* name) { return name != nullptr ? name : ""; }

// The setup program's build leaves a failed creation to the next wait; the
// driver library's reports it.
template <class Handle>
std::unique_ptr<Handle> created(std::unique_ptr<Handle> handle, const String& text, int line) {
  if (handle == nullptr && kDriverLibraryBuild) {
    // The system's error is read here, before other platform calls can replace it.
    reportError(codeWithSystemError(kObjectCreationFailed, platform::LastError()), text.text(), detail::kThreadSource,
                line);
  }
  return handle;
}

[[noreturn]] void throwWaitFailure(const char* message, ErrorCode constant) {
  throw XError(message, codeWithSystemError(constant, platform::LastError()));
}

// The wait of an event or a semaphore: true when signalled, false on
// time-out; a missing handle or a failed wait throws with the system's error.
template <class Handle>
bool waitOrThrow(Handle* handle, std::uint32_t timeout, const char* message, ErrorCode constant) {
  if (handle == nullptr) {
    // No system call has failed at this point, so the error is set by hand; otherwise the
    // exception would carry whatever an earlier call left behind.
    platform::SetLastError(platform::kErrorInvalidHandle);
  } else {
    switch (handle->Wait(detail::waitMilliseconds(timeout))) {
      case platform::WaitResult::kSignaled:
      // An abandoned wait counts as signalled here, unlike in Mutex::request, which throws for it.
      case platform::WaitResult::kAbandoned: return true;
      case platform::WaitResult::kTimedOut: return false;
      case platform::WaitResult::kFailed: break;
    }
  }
  throwWaitFailure(message, constant);
}

}  // namespace

Mutex::Mutex(const char* name)
    : handle_(created(platform::NamedMutex::Create(nameOrEmpty(name)),
                      formatString("Cannot create mutex '%s'", nameOrEmpty(name)), 115)) {}
Mutex::~Mutex() = default;

bool Mutex::request(std::uint32_t timeout) {
  // Handled apart from waitOrThrow because a mutex needs its own answer to an abandoned wait, but
  // a missing handle ends in the same kind of exception.
  if (handle_ == nullptr) {
    platform::SetLastError(platform::kErrorInvalidHandle);
    throwWaitFailure("failure while requesting mutex", kMutexRequestFailed);
  }
  switch (handle_->Wait(detail::waitMilliseconds(timeout))) {
    case platform::WaitResult::kSignaled: return true;
    case platform::WaitResult::kTimedOut: return false;
    // Carries the plain code without a system error, since the wait itself did not fail. Callers
    // must be ready for this exception as well as for a false on time-out.
    case platform::WaitResult::kAbandoned: throw XError("Mutex::request; abandoned", kMutexAbandoned);
    case platform::WaitResult::kFailed: break;
  }
  throwWaitFailure("failure while requesting mutex", kMutexRequestFailed);
}

bool Mutex::release() { return handle_ != nullptr && handle_->Release(); }

Event::Event() : handle_(created(platform::NamedEvent::Create("", false, false), "Cannot create event", 151)) {}
// This constructor and the one that opens an existing event do not go through created, so a
// failure is not reported in either build and first shows when the event is used.
Event::Event(const char* name, bool manual_reset) : handle_(platform::NamedEvent::Create(nameOrEmpty(name), manual_reset, false)) {}
Event::Event(OpenExisting, const char* name) : handle_(platform::NamedEvent::Open(nameOrEmpty(name))) {}
Event::~Event() = default;

bool Event::set() { return handle_ != nullptr && handle_->Set(); }
bool Event::reset() { return handle_ != nullptr && handle_->Reset(); }
bool Event::pulse() { return handle_ != nullptr && handle_->Pulse(); }

bool Event::wait(std::uint32_t timeout) {
  return waitOrThrow(handle_.get(), timeout, "failure while waiting for event", kEventWaitFailed);
}

Semaphore::Semaphore() : Semaphore("", 1, 1) {}
Semaphore::Semaphore(const char* name) : Semaphore(name, 1, 1) {}
// An initial count of -1 means the maximum: (name, 5, -1) starts at 5, while (name, 5, 0) starts
// at 0. The platform call takes the initial count before the maximum, the reverse of the order
// here.
Semaphore::Semaphore(const char* name, std::int32_t maximum, std::int32_t initial)
    : handle_(platform::NamedSemaphore::Create(nameOrEmpty(name), initial == -1 ? maximum : initial, maximum)),
      name_(nameOrEmpty(name)) {}
Semaphore::Semaphore(OpenExisting, const char* name)
    : handle_(platform::NamedSemaphore::Open(nameOrEmpty(name))), name_(nameOrEmpty(name)) {}
Semaphore::~Semaphore() = default;

bool Semaphore::wait(std::uint32_t timeout) {
  return waitOrThrow(handle_.get(), timeout, "failure while waiting for semaphore", kSemaphoreWaitFailed);
}

bool Semaphore::release(std::int32_t count) { return handle_ != nullptr && handle_->Release(count); }

}  // namespace BVC
