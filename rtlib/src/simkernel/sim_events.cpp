// The simulated kernel's events, kernel mutexes and message ring.
#include "simkernel/sim_events.h"

#include <atomic>
#include <chrono>
#include <cstring>

#include "simkernel/user_memory.h"

namespace vemrel {
namespace {

// Process requests enter through serve, while kernel-mode code calls the event, mutex and ring
// methods directly; both work on the same tables under mutex_. An event handle leads to a shared
// state, so several handles can stand for one named event, whereas a kernel mutex has a single
// entry. Sleeping threads give up mutex_ and check their condition again when changed_ (events) or
// mutex_released_ (kernel mutexes) is notified, so a change that can end a wait must be followed
// by that notification. Posting to the ring ends in setEvent, which wakes event waiters in the
// usual way.
constexpr std::size_t kMaxEventName = 63;
constexpr ErrorCode kRingFull = 0x17040000 | 0x1000;

// The result points straight into the attached ring, so the caller must hold mutex_ and know that
// ring is not zero.
std::uint32_t& ringWord(std::uintptr_t ring, std::size_t offset) {
  return *reinterpret_cast<std::uint32_t*>(ring + offset);
}

}  // namespace

ErrorCode SimEvents::serve(DeviceHandle device, std::uint32_t number, KernelRequest& request) {
  // For the create and attach requests word 1 is not a handle, and this value goes unused.
  const auto handle = static_cast<KernelHandle>(request.words[1]);
  switch (number) {
    case 288:
      return createEvent(device, request);
    case 289:
      return closeEvent(handle);
    case 290:
      return setEvent(handle);
    case 291:
      return resetEvent(handle);
    case 292:
      return pulseEvent(handle);
    case 293:
      return waitForEvent(handle, request.words[2], request);
    case 294: {
      const std::lock_guard lock(mutex_);
      const EventState* event = find(handle);
      if (event == nullptr) return kInvalidHandle;
      // Asking for the state does not consume the signal of an auto-reset event, as a wait would.
      request.words[1] = event->signalled ? 1 : 0;
      return 0;
    }
    case 296:
      return attachRing(device, request.words[1]);
    case 297: {
      const std::lock_guard lock(mutex_);
      // Only the device that attached the ring last detaches it; the request of another device
      // succeeds without effect.
      if (ring_device_ == device) ring_ = 0;
      return 0;
    }
    case 302: {
      if (request.words[1] > 3) return badParam(1);
      const std::lock_guard lock(mutex_);
      mutexes_[next_handle_] = KernelMutex{device};
      request.words[1] = next_handle_++;
      return 0;
    }
    case 303: {
      ErrorCode status = kInvalidHandle;
      {
        const std::lock_guard lock(mutex_);
        if (mutexes_.erase(handle) != 0) status = 0;
      }
      // Threads asleep in requestMutex must look their handle up again to notice the removal and
      // return kInvalidHandle.
      mutex_released_.notify_all();
      return status;
    }
    default:
      return kFunctionNotAvailable;
  }
}

void SimEvents::deviceClosed(DeviceHandle device) {
  {
    const std::lock_guard lock(mutex_);
    for (auto event = events_.begin(); event != events_.end();) {
      // closeLocked erases the entry, which invalidates its iterator, so the next one is taken
      // beforehand.
      const auto next = std::next(event);
      if (event->second.device == device) closeLocked(event);
      event = next;
    }
    // Mutexes go even while held; a later release by the holder then gets kInvalidHandle.
    std::erase_if(mutexes_, [device](const auto& entry) { return entry.second.device == device; });
    if (ring_device_ == device) ring_ = 0;
  }
  changed_.notify_all();
  mutex_released_.notify_all();
}

ErrorCode SimEvents::createEvent(DeviceHandle device, KernelRequest& request) {
  std::string name;
  if (request.words[1] != 0) {
    std::optional<std::string> text = readUserText(request.words[1], kMaxEventName);
    if (!text) return badParam(1);
    name = std::move(*text);
  }
  const std::lock_guard lock(mutex_);
  std::shared_ptr<EventState> state;
  if (!name.empty()) {
    for (const auto& [handle, event] : events_) {
      // Handles of the same name share one state, so it does not matter which match is kept.
      // Unnamed events, including those given an empty text, are never shared.
      if (event.state->name == name) state = event.state;
    }
  }
  if (state == nullptr) {
    state = std::make_shared<EventState>();
    state->name = name;
    // The first creator fixes the reset kind; word 2 is ignored when an existing name is opened.
    state->manual_reset = request.words[2] != 0;
  }
  // This count must match the number of entries in events_ that hold the state, because
  // closeLocked relies on it to detect the last close.
  ++state->handles;
  events_[next_handle_] = {state, device};
  request.words[1] = next_handle_++;
  return 0;
}

ErrorCode SimEvents::closeEvent(KernelHandle event) {
  {
    const std::lock_guard lock(mutex_);
    const auto found = events_.find(event);
    if (found == events_.end()) return kInvalidHandle;
    closeLocked(found);
  }
  changed_.notify_all();
  return 0;
}

// Needs mutex_ held, and the caller must notify changed_ afterwards. With two handles on a named
// event, the first close leaves handles at 1 and the waiters asleep; the second sets closed, which
// ends their waits.
void SimEvents::closeLocked(std::map<KernelHandle, EventHandle>::iterator event) {
  EventState& state = *event->second.state;
  if (--state.handles == 0) state.closed = true;
  events_.erase(event);
}

// The plain pointer is good only while mutex_ stays held, since a close may free the state.
SimEvents::EventState* SimEvents::find(KernelHandle event) {
  const auto found = events_.find(event);
  return found != events_.end() ? found->second.state.get() : nullptr;
}

bool SimEvents::exists(KernelHandle event) {
  const std::lock_guard lock(mutex_);
  return find(event) != nullptr;
}

ErrorCode SimEvents::setEvent(KernelHandle event) {
  {
    const std::lock_guard lock(mutex_);
    EventState* state = find(event);
    if (state == nullptr) return kInvalidHandle;
    state->signalled = true;
  }
  // All events share changed_, so waking a single thread could pick a waiter of another event and
  // leave the right one asleep.
  changed_.notify_all();
  return 0;
}

ErrorCode SimEvents::resetEvent(KernelHandle event) {
  const std::lock_guard lock(mutex_);
  EventState* state = find(event);
  if (state == nullptr) return kInvalidHandle;
  state->signalled = false;
  return 0;
}

ErrorCode SimEvents::pulseEvent(KernelHandle event) {
  {
    const std::lock_guard lock(mutex_);
    EventState* state = find(event);
    if (state == nullptr) return kInvalidHandle;
    ++state->pulses;
    // An auto-reset pulse lets one waiter through, a manual-reset pulse practically all of them.
    // Clearing signalled makes threads that come later block.
    state->pulse_left = state->manual_reset ? UINT32_MAX : 1;
    state->signalled = false;
  }
  changed_.notify_all();
  return 0;
}

// Word 1 of the reply is the outcome: 0 when signalled, kTimeout, or
// kInvalidHandle when the event was closed meanwhile.
ErrorCode SimEvents::waitForEvent(KernelHandle event, std::uintptr_t timeout, KernelRequest& request) {
  std::unique_lock lock(mutex_);
  const auto found = events_.find(event);
  if (found == events_.end()) return kInvalidHandle;
  // This copy keeps the state alive when the last handle is closed during the wait.
  const std::shared_ptr<EventState> state = found->second.state;
  // Only a pulse after this point counts. A waiter that noted 4 is ready once the count is 5 and
  // pulse_left is not 0; one arriving later notes 5 and ignores that pulse.
  const std::uint64_t pulses = state->pulses;
  const auto ready = [&] { return state->closed || state->signalled || (state->pulses != pulses && state->pulse_left > 0); };
  bool woken = true;
  // Zero means no limit. Other values are in 100-ns units: 10000 becomes 1000 microseconds, and
  // anything below 10 becomes 0, which merely checks the condition.
  if (timeout == 0) {
    changed_.wait(lock, ready);
  } else {
    woken = changed_.wait_for(lock, std::chrono::microseconds(timeout / 10), ready);
  }
  if (!woken) {
    // The outcomes are tested in order, so a closed event reports kInvalidHandle even if it was
    // still signalled.
    request.words[1] = kTimeout;
  } else if (state->closed) {
    request.words[1] = kInvalidHandle;
  } else if (state->signalled) {
    // Taking the signal under the lock ensures that one set releases just one waiter of an
    // auto-reset event.
    if (!state->manual_reset) state->signalled = false;
    request.words[1] = 0;
  } else {
    --state->pulse_left;
    request.words[1] = 0;
  }
  return 0;
}

SimEvents::KernelMutex* SimEvents::findMutex(std::uintptr_t mutex) {
  // Refused before the cast can narrow it: 0x180001000 cut to its low 32 bits would read as the
  // handle 0x80001000.
  if (mutex > UINT32_MAX) return nullptr;
  const auto found = mutexes_.find(static_cast<KernelHandle>(mutex));
  return found != mutexes_.end() ? &found->second : nullptr;
}

ErrorCode SimEvents::requestMutex(std::uintptr_t mutex) {
  const std::thread::id caller = std::this_thread::get_id();
  std::unique_lock lock(mutex_);
  for (;;) {
    KernelMutex* state = findMutex(mutex);  // looked up again: it may be removed meanwhile
    if (state == nullptr) return kInvalidHandle;
    // A depth of 0 means free. The holder passes at once and adds a level, so two requests need
    // two releases.
    if (state->depth == 0 || state->holder == caller) {
      state->holder = caller;
      ++state->depth;
      return 0;
    }
    mutex_released_.wait(lock);
  }
}

ErrorCode SimEvents::releaseMutex(std::uintptr_t mutex) {
  {
    const std::lock_guard lock(mutex_);
    KernelMutex* state = findMutex(mutex);
    if (state == nullptr) return kInvalidHandle;
    if (state->depth == 0 || state->holder != std::this_thread::get_id()) return kAccessDenied;
    // While levels remain the thread stays the holder, and nobody needs waking.
    if (--state->depth != 0) return 0;
    state->holder = {};
  }
  mutex_released_.notify_all();
  return 0;
}

ErrorCode SimEvents::attachRing(DeviceHandle device, std::uintptr_t ring) {
  if (ring == 0) return badParam(1);
  const std::lock_guard lock(mutex_);
  ring_device_ = device;
  ring_ = ring;
  // Only the write position and capacity are set here; the count and event words keep what the
  // ring memory holds.
  ringWord(ring_, kRingWritePosition) = 0;
  ringWord(ring_, kRingCapacity) = kRingMaxEntries;
  return 0;
}

ErrorCode SimEvents::postToRing(std::uint32_t window, std::uint32_t message, std::uint32_t wparam,
                                std::uint32_t lparam) {
  // The handle is carried out of the locked block because setEvent takes mutex_ itself and would
  // deadlock inside it.
  KernelHandle event = 0;
  {
    const std::lock_guard lock(mutex_);
    if (ring_ == 0) return kFunctionNotAvailable;
    std::atomic_ref<std::uint32_t> count(ringWord(ring_, kRingCount));
    if (count.load() >= kRingMaxEntries) return kRingFull;
    std::uint32_t& position = ringWord(ring_, kRingWritePosition);
    const std::uint32_t entry[4] = {window, message, wparam, lparam};
    // Entries are 16 bytes each from offset 60, so position 3 lands at offset 108; after position
    // 255 the next is 0.
    std::memcpy(reinterpret_cast<void*>(ring_ + kRingEntries + position * sizeof entry), entry, sizeof entry);
    position = (position + 1) % kRingMaxEntries;
    // Raised only after the entry is complete, so a reader that sees the new count finds the
    // message in place.
    count.fetch_add(1);
    event = ringWord(ring_, kRingEvent);
  }
  // Without an event word the post still succeeds. Otherwise setEvent's status is returned, so a
  // closed event gives kInvalidHandle although the entry is already in the ring.
  return event != 0 ? setEvent(event) : 0;
}

}  // namespace vemrel
