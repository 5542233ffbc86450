// The shared mutex: a robust, recursive, process-shared pthread mutex in the
// object's memory. Robust mutexes are released by the system when their
// holding thread ends, which is what lets the next wait see the abandonment.
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "objects/object_segment.h"
#include "objects/shared_lock.h"
#include "platform/named_objects.h"
#include "platform/windows_errors.h"

namespace platform {
namespace {

void InitMutex(void* memory) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(static_cast<pthread_mutex_t*>(memory), &attributes);
  pthread_mutexattr_destroy(&attributes);
}

}  // namespace

NamedMutex::NamedMutex(std::unique_ptr<objects::ObjectSegment> segment) : segment_(std::move(segment)) {}
// Closing the handle does not release the mutex (as on Windows): while a
// thread still holds it, its memory must outlive the handle, so that the
// holder's end can still mark it abandoned. (glibc keeps the holder's
// thread id in the mutex, which Release asks too.)
NamedMutex::~NamedMutex() {
  if (segment_->as<pthread_mutex_t>().__data.__owner != 0) segment_->KeepMemoryMapped();
}

std::unique_ptr<NamedMutex> NamedMutex::Create(std::string_view name, bool* existed) {
  auto segment = objects::ObjectSegment::Acquire("mutex", name, sizeof(pthread_mutex_t),
                                                 objects::ObjectSegment::Mode::kCreateOrOpen, InitMutex, existed);
  if (!segment) return nullptr;
  return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(segment)));
}

WaitResult NamedMutex::Wait(uint32_t timeout_ms) {
  auto& mutex = segment_->as<pthread_mutex_t>();
  // A free or abandoned mutex is taken at once; the sanitizers also follow
  // the abandonment best through this call.
  int result = pthread_mutex_trylock(&mutex);
  if (result == EBUSY && timeout_ms == kInfiniteWait) {
    result = pthread_mutex_lock(&mutex);
  } else if (result == EBUSY && timeout_ms != 0) {
    const timespec deadline = objects::DeadlineAfter(CLOCK_REALTIME, timeout_ms);
    result = pthread_mutex_timedlock(&mutex, &deadline);
  }
  switch (result) {
    case 0: return WaitResult::kSignaled;
    case EOWNERDEAD:
      pthread_mutex_consistent(&mutex);
      return WaitResult::kAbandoned;
    case EBUSY:
    case ETIMEDOUT: return WaitResult::kTimedOut;
    default:
      SetLastErrorFromErrno(result);
      return WaitResult::kFailed;
  }
}

bool NamedMutex::Release() {
  auto& mutex = segment_->as<pthread_mutex_t>();
  // Asked first, so that no thread unlocks a mutex it does not hold.
  if (mutex.__data.__owner != gettid()) {
    SetLastError(kErrorNotOwner);
    return false;
  }
  const int result = pthread_mutex_unlock(&mutex);
  if (result == 0) return true;
  SetLastErrorFromErrno(result);
  return false;
}

}  // namespace platform
