// The simulated kernel's shared memory: the kernel views of the processes'
// named blocks (a second mapping of the same object, so that the kernel
// address names the same bytes as the user address) and the blocks the
// kernel allocates itself, 32 per device. A view that a process gives back
// stays mapped until its device closes: a kernel routine of that process
// may still be running on it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/error_codes.h"
#include "base/kernel_request.h"
#include "simkernel/kernel_device.h"

namespace platform {
class FileMapping;
}

namespace vemrel {

class SimSharedMemory {
 public:
  SimSharedMemory();
  ~SimSharedMemory();

  // Requests 402, 403, 405 and 406.
  ErrorCode serve(DeviceHandle device, std::uint32_t number, KernelRequest& request);
  // Unmaps everything the device's process mapped.
  void deviceClosed(DeviceHandle device);

 private:
  struct KernelBlock {
    std::unique_ptr<platform::FileMapping> user_view;
    std::unique_ptr<platform::FileMapping> kernel_view;
  };
  struct DeviceMemory {
    std::map<std::uintptr_t, std::unique_ptr<platform::FileMapping>> views;  // by kernel data address
    std::vector<std::unique_ptr<platform::FileMapping>> released;
    KernelBlock slots[32];
  };

  ErrorCode mapBlock(DeviceMemory& memory, KernelRequest& request);
  ErrorCode unmapBlock(DeviceMemory& memory, const KernelRequest& request);
  ErrorCode allocateBlock(DeviceMemory& memory, KernelRequest& request);
  ErrorCode freeBlock(DeviceMemory& memory, KernelRequest& request);

  std::mutex mutex_;
  std::map<DeviceHandle, DeviceMemory> devices_;
  std::uint32_t next_block_ = 0;
};

}  // namespace vemrel
