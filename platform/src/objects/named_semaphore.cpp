// The shared semaphore: a count and its maximum under a shared lock.
#include "objects/object_segment.h"
#include "objects/shared_lock.h"
#include "platform/named_objects.h"
#include "platform/windows_errors.h"

namespace platform {
namespace {

// Keeps a count from 0 to its maximum in memory that processes share, read and changed under the
// lock stored beside it once set up. Create and Open both go through Acquire, whose initializer
// fills the state of a new object only. Wait takes one from the count or sleeps on the lock's
// condition; Release adds to the count and wakes the sleepers, who test it again.
struct SemaphoreState {
  objects::SharedLock lock;
  int32_t count;
  int32_t maximum;
};

std::unique_ptr<objects::ObjectSegment> Acquire(std::string_view name, objects::ObjectSegment::Mode mode,
                                                int32_t initial, int32_t maximum, bool* existed) {
  return objects::ObjectSegment::Acquire(
      "semaphore", name, sizeof(SemaphoreState), mode,
      [=](void* memory) {
        auto& state = *static_cast<SemaphoreState*>(memory);
        objects::InitSharedLock(state.lock);
        state.count = initial;
        state.maximum = maximum;
      },
      existed);
}

}  // namespace

NamedSemaphore::NamedSemaphore(std::unique_ptr<objects::ObjectSegment> segment) : segment_(std::move(segment)) {}
NamedSemaphore::~NamedSemaphore() = default;

std::unique_ptr<NamedSemaphore> NamedSemaphore::Create(std::string_view name, int32_t initial, int32_t maximum,
                                                       bool* existed) {
  if (maximum < 1 || initial < 0 || initial > maximum) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  auto segment = Acquire(name, objects::ObjectSegment::Mode::kCreateOrOpen, initial, maximum, existed);
  return segment ? std::unique_ptr<NamedSemaphore>(new NamedSemaphore(std::move(segment))) : nullptr;
}

std::unique_ptr<NamedSemaphore> NamedSemaphore::Open(std::string_view name) {
  // The 0 and 1 are never stored: this mode makes no object, so the initializer does not run.
  auto segment = Acquire(name, objects::ObjectSegment::Mode::kOpenExisting, 0, 1, nullptr);
  return segment ? std::unique_ptr<NamedSemaphore>(new NamedSemaphore(std::move(segment))) : nullptr;
}

WaitResult NamedSemaphore::Wait(uint32_t timeout_ms) {
  auto& state = segment_->as<SemaphoreState>();
  // Taken before the lock, so time spent getting the lock counts against the timeout.
  const timespec deadline = objects::DeadlineAfter(CLOCK_MONOTONIC, timeout_ms);
  objects::SharedLockGuard guard(state.lock);
  while (state.count == 0) {
    if (timeout_ms == 0 || !guard.WaitForChange(timeout_ms == kInfiniteWait ? nullptr : &deadline)) {
      // A release may arrive just as the deadline passes; a count above 0 is then still taken.
      if (state.count == 0) return WaitResult::kTimedOut;
    }
  }
  --state.count;
  return WaitResult::kSignaled;
}

bool NamedSemaphore::Release(int32_t count, int32_t* previous) {
  auto& state = segment_->as<SemaphoreState>();
  objects::SharedLockGuard guard(state.lock);
  if (previous != nullptr) *previous = state.count;
  // Subtracting cannot overflow, as count + state.count could. With maximum 5 and 3 in the count,
  // 2 is accepted and 3 refused, leaving the count unchanged.
  if (count < 1 || count > state.maximum - state.count) {
    SetLastError(count < 1 ? kErrorInvalidParameter : kErrorTooManyPosts);
    return false;
  }
  state.count += count;
  // Wakes all waiters, since one release can satisfy several.
  pthread_cond_broadcast(&state.lock.changed);
  return true;
}

}  // namespace platform
