// The simulated kernel's thread priorities and the held cleaner request.
#include "simkernel/sim_threads.h"

#include "platform/system_thread.h"

namespace vemrel {

ErrorCode SimThreads::serve(DeviceHandle device, std::uint32_t number, KernelRequest& request) {
  std::unique_lock lock(mutex_);
  switch (number) {
    case 400:
      if (request.words[1] > 31) return badParam(1);
      // Kept by calling thread, not by device, so closing a device leaves it in place.
      priorities_[platform::CurrentThreadId()] = static_cast<std::uint32_t>(request.words[1]);
      return 0;
    case 401: {
      const auto found = priorities_.find(platform::CurrentThreadId());
      request.words[1] = found != priorities_.end() ? found->second : 0;
      return 0;
    }
    case 404:
      if (released_devices_.contains(device)) return 0;
      holding_.insert(device);
      // The wait gives up the mutex, so request 407 or deviceClosed can get in. Each wake-up goes
      // to all waiting devices, hence the test for this one.
      released_.wait(lock, [&] { return !holding_.contains(device); });
      return 0;
    case 407:
      holding_.erase(device);
      // Remembered until the device closes, for a request 404 that comes later.
      released_devices_.insert(device);
      released_.notify_all();
      return 0;
    default:
      return kFunctionNotAvailable;
  }
}

void SimThreads::deviceClosed(DeviceHandle device) {
  {
    const std::lock_guard lock(mutex_);
    // Taking the device out of holding_ is what ends its waiting request 404; the notification
    // alone would not.
    holding_.erase(device);
    released_devices_.erase(device);
  }
  released_.notify_all();
}

std::uint32_t SimThreads::priorityOf(std::uint32_t thread_id) {
  const std::lock_guard lock(mutex_);
  const auto found = priorities_.find(thread_id);
  return found != priorities_.end() ? found->second : 0;
}

}  // namespace vemrel
