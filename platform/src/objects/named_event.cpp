// The shared event: a flag under a shared lock. A pulse lets through the
// threads waiting at that moment by advancing a generation counter they
// compare with the one they started waiting in.
#include "objects/object_segment.h"
#include "objects/shared_lock.h"
#include "platform/named_objects.h"
#include "platform/windows_errors.h"

namespace platform {
namespace {

struct EventState {
  objects::SharedLock lock;
  uint32_t manual_reset;
  uint32_t set;
  uint32_t generation;  // advanced by each pulse that has waiters to release
  uint32_t waiters;
  uint32_t pulse_passes;  // of an auto-reset event: waiters the last pulse may still let through
};

std::unique_ptr<objects::ObjectSegment> Acquire(std::string_view name, objects::ObjectSegment::Mode mode,
                                                bool manual_reset, bool initially_set, bool* existed) {
  return objects::ObjectSegment::Acquire(
      "event", name, sizeof(EventState), mode,
      [=](void* memory) {
        auto& state = *static_cast<EventState*>(memory);
        objects::InitSharedLock(state.lock);
        state.manual_reset = manual_reset ? 1 : 0;
        state.set = initially_set ? 1 : 0;
      },
      existed);
}

}  // namespace

NamedEvent::NamedEvent(std::unique_ptr<objects::ObjectSegment> segment) : segment_(std::move(segment)) {}
NamedEvent::~NamedEvent() = default;

std::unique_ptr<NamedEvent> NamedEvent::Create(std::string_view name, bool manual_reset, bool initially_set,
                                               bool* existed) {
  auto segment = Acquire(name, objects::ObjectSegment::Mode::kCreateOrOpen, manual_reset, initially_set, existed);
  return segment ? std::unique_ptr<NamedEvent>(new NamedEvent(std::move(segment))) : nullptr;
}

std::unique_ptr<NamedEvent> NamedEvent::Open(std::string_view name) {
  auto segment = Acquire(name, objects::ObjectSegment::Mode::kOpenExisting, false, false, nullptr);
  return segment ? std::unique_ptr<NamedEvent>(new NamedEvent(std::move(segment))) : nullptr;
}

bool NamedEvent::Set() {
  auto& state = segment_->as<EventState>();
  objects::SharedLockGuard guard(state.lock);
  state.set = 1;
  pthread_cond_broadcast(&state.lock.changed);
  return true;
}

bool NamedEvent::Reset() {
  auto& state = segment_->as<EventState>();
  objects::SharedLockGuard guard(state.lock);
  state.set = 0;
  return true;
}

bool NamedEvent::Pulse() {
  auto& state = segment_->as<EventState>();
  objects::SharedLockGuard guard(state.lock);
  state.set = 0;
  if (state.waiters > 0) {
    ++state.generation;
    state.pulse_passes = state.manual_reset != 0 ? state.waiters : 1;
    pthread_cond_broadcast(&state.lock.changed);
  }
  return true;
}

WaitResult NamedEvent::Wait(uint32_t timeout_ms) {
  auto& state = segment_->as<EventState>();
  const timespec deadline = objects::DeadlineAfter(CLOCK_MONOTONIC, timeout_ms);
  objects::SharedLockGuard guard(state.lock);
  const uint32_t generation = state.generation;
  ++state.waiters;
  // Counts this waiter out however the wait ends, a cancelled thread included.
  struct WaiterCount {
    uint32_t& waiters;
    ~WaiterCount() { --waiters; }
  } count{state.waiters};
  for (;;) {
    if (state.set != 0) {
      if (state.manual_reset == 0) state.set = 0;
      return WaitResult::kSignaled;
    }
    if (state.generation != generation && state.pulse_passes > 0) {
      --state.pulse_passes;
      return WaitResult::kSignaled;
    }
    if (timeout_ms == 0 || !guard.WaitForChange(timeout_ms == kInfiniteWait ? nullptr : &deadline)) {
      if (state.set == 0 && !(state.generation != generation && state.pulse_passes > 0)) return WaitResult::kTimedOut;
    }
  }
}

}  // namespace platform
