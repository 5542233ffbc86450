// The process's quiet section.
#include "driver/quiet_section.h"

#include <atomic>

#include "base/kernel_request.h"
#include "driver/manager.h"

namespace vemrel {
namespace {

// Taken by compare-exchange: of two threads that enter at once, one wins.
std::atomic<bool> g_in_section{false};

}  // namespace

bool inQuietSection() { return g_in_section.load(std::memory_order_acquire); }

ErrorCode enterQuietSection(Manager& rtx, std::uint32_t value) {
  bool closed = false;
  if (!g_in_section.compare_exchange_strong(closed, true, std::memory_order_acq_rel)) return kDeviceAlreadyUsed;
  KernelRequest request;
  request.words[1] = 1;  // begin
  request.words[2] = value;
  const ErrorCode status = rtx.devIoControl(request, kRequestQuietSection);
  if (status != 0) g_in_section.store(false, std::memory_order_release);
  return status;
}

ErrorCode releaseQuietSection(Manager& rtx) {
  if (!inQuietSection()) return kFunctionNotAvailable;
  KernelRequest request;
  request.words[1] = 0;  // end
  const ErrorCode status = rtx.devIoControl(request, kRequestQuietSection);
  g_in_section.store(false, std::memory_order_release);
  return status;
}

}  // namespace vemrel
