// The simulated kernel's side of the library's threads: the real-time
// priority each thread told it (requests 400 and 401), and the cleaner's
// request 404, held until request 407 or the close of its device (also
// when the release came first).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

#include "base/error_codes.h"
#include "base/kernel_request.h"
#include "simkernel/kernel_device.h"

namespace vemrel {

class SimThreads {
 public:
  ErrorCode serve(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  void deviceClosed(DeviceHandle device);
  // The priority the thread told the kernel; 0 for a thread that told none.
  std::uint32_t priorityOf(std::uint32_t thread_id);

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  std::map<std::uint32_t, std::uint32_t> priorities_;
  std::set<DeviceHandle> holding_;   // devices whose request 404 waits
  std::set<DeviceHandle> released_devices_;  // a 404 after the release returns at once
};

}  // namespace vemrel
