// The simulated kernel's blocks of kernel code (requests 384-386 and 388).
// Kernel-mode routines of this build are native functions of the caller:
// a block is allocated at a kernel address of its own (384), loaded with
// the staging buffer whose first word is the native routine (385), run
// once with an argument (388) and released (386); a loaded block also runs
// synchronously for its caller, who gets the routine's result (391). The
// kernel's memory copy (362) is served here too.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "base/error_codes.h"
#include "base/kernel_request.h"
#include "simkernel/kernel_lock.h"

namespace vemrel {

class SimKernelCode {
 public:
  ErrorCode serve(std::uint32_t number, KernelRequest& request);
  // The native routine loaded at address, or address itself when no loaded
  // block starts there (a routine that already is kernel code).
  std::uintptr_t routineAt(std::uintptr_t address) const;
  std::size_t blockCount() const;
  // The driver's last device has closed: its blocks are released.
  void releaseAll();

 private:
  struct Block {
    std::uint32_t pages = 0;
    std::uintptr_t routine = 0;  // 0 until loaded
  };
  ErrorCode allocate(KernelRequest& request);
  ErrorCode load(const KernelRequest& request);
  ErrorCode release(const KernelRequest& request);
  ErrorCode run(const KernelRequest& request);
  ErrorCode runSynchronously(KernelRequest& request);
  // The native routine of a loaded block, 0 for any other address.
  std::uintptr_t loadedRoutine(std::uintptr_t block) const;
  ErrorCode copy(const KernelRequest& request);

  mutable KernelMutex mutex_;
  std::map<std::uintptr_t, Block> blocks_;
  std::uintptr_t next_address_ = 0xC1000000;
};

}  // namespace vemrel
