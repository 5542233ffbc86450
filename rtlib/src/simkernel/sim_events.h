// The simulated kernel's events, kernel quick mutexes and message ring.
// Events are auto-reset (word 2 of the create request 0) or manual-reset
// (1); a name opens the live event of that name under a handle of its own.
// Waits run without the kernel's lock and end when the event is set or
// pulsed, at their time-out, or when the event or its device is closed.
// Kernel-mode code posts window messages into the ring a process attached
// (request 296); the ring's event tells the process's watcher. Kernel
// mutexes (request 302) are taken and released by kernel-mode code: a
// holder may take its mutex again, other threads wait until it is released
// or removed.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/error_codes.h"
#include "base/kernel_request.h"
#include "simkernel/kernel_device.h"

namespace vemrel {

// Offsets into the message ring's data.
inline constexpr std::size_t kRingWritePosition = 0;
inline constexpr std::size_t kRingEvent = 44;
inline constexpr std::size_t kRingCount = 48;
inline constexpr std::size_t kRingCapacity = 52;
inline constexpr std::size_t kRingEntries = 60;
inline constexpr std::uint32_t kRingMaxEntries = 256;

class SimEvents {
 public:
  // Requests 288-303.
  ErrorCode serve(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  // Closes the device's events (waking their waiters), mutexes and ring.
  void deviceClosed(DeviceHandle device);

  // True for the handle of an open event.
  bool exists(KernelHandle event);
  // The kernel-mode counterparts of the exports.
  ErrorCode setEvent(KernelHandle event);
  ErrorCode resetEvent(KernelHandle event);
  ErrorCode pulseEvent(KernelHandle event);
  // Into the ring last attached; kFunctionNotAvailable without one, a
  // full-ring code when the watcher has not caught up.
  ErrorCode postToRing(std::uint32_t window, std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam);
  // kInvalidHandle for a mutex that is unknown or removed while waited for.
  ErrorCode requestMutex(std::uintptr_t mutex);
  // kInvalidHandle for an unknown mutex, kAccessDenied when the calling
  // thread does not hold it.
  ErrorCode releaseMutex(std::uintptr_t mutex);

 private:
  struct EventState {
    std::string name;
    bool manual_reset = false;
    bool signalled = false;
    bool closed = false;
    std::uint64_t pulses = 0;     // counts the pulses
    std::uint32_t pulse_left = 0;  // waiters the last pulse still lets through
    std::uint32_t handles = 0;
  };
  struct EventHandle {
    std::shared_ptr<EventState> state;
    DeviceHandle device;
  };
  struct KernelMutex {
    DeviceHandle device;
    std::thread::id holder{};
    std::uint32_t depth = 0;  // the holder's requests not yet released
  };

  ErrorCode createEvent(DeviceHandle device, KernelRequest& request);
  ErrorCode closeEvent(KernelHandle event);
  ErrorCode waitForEvent(KernelHandle event, std::uintptr_t timeout, KernelRequest& request);
  // With the lock held; null for an unknown handle.
  EventState* find(KernelHandle event);
  KernelMutex* findMutex(std::uintptr_t mutex);
  void closeLocked(std::map<KernelHandle, EventHandle>::iterator event);
  ErrorCode attachRing(DeviceHandle device, std::uintptr_t ring);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<KernelHandle, EventHandle> events_;
  std::condition_variable mutex_released_;
  std::map<KernelHandle, KernelMutex> mutexes_;
  KernelHandle next_handle_ = 0x80001000;  // kernel addresses, outside any application range
  DeviceHandle ring_device_ = 0;
  std::uintptr_t ring_ = 0;
};

}  // namespace vemrel
