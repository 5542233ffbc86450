// This library's driver object and its managers.
#include "library/bvcust_driver.h"

#include <bvc/reg_value.h>

#include <atomic>
#include <mutex>

#include "driver/error_mgr.h"
#include "library/service_managers.h"

namespace vemrel {
namespace {

constexpr const char* kDeveloperProductKey = "Products\\Vemrel Real-time Driver 8 - Developer Installation";

std::mutex g_instance_mutex;
std::atomic<BvcustDriver*> g_instance{nullptr};

}  // namespace

BvcustDriver::BvcustDriver() : Driver("Vemrel") {
  addManagerOnce<ErrorMgr>();
  addManagerOnce<SetupMgr>();
  BVC::RegValue location(BVC::RegKey(&BVC::RegKey::root(BVC::RegKey::kMakerKey), kDeveloperProductKey), "Location");
  const char* text = location.exists() ? location.getString() : nullptr;
  developer_ = text != nullptr && *text != '\0';
}

BvcustDriver& BvcustDriver::instance() {
  if (BvcustDriver* existing = g_instance.load(std::memory_order_acquire)) return *existing;
  const std::lock_guard lock(g_instance_mutex);
  if (BvcustDriver* existing = g_instance.load(std::memory_order_acquire)) return *existing;
  auto* made = new BvcustDriver();
  g_instance.store(made, std::memory_order_release);
  return *made;
}

void BvcustDriver::destroyInstance() {
  const std::lock_guard lock(g_instance_mutex);
  delete g_instance.exchange(nullptr, std::memory_order_acq_rel);
}

bool BvcustDriver::exists() { return g_instance.load(std::memory_order_acquire) != nullptr; }

void BvcustDriver::createManagers() {
  if ((flags_ & kManagersCreated) != 0) return;
  // Activation follows this order: the kernel-module manager is active
  // before the managers that register kernel-callable functions with it.
  addManagerOnce<RtxMgr>();
  addManagerOnce<RtxPlusMgr>();
  addManagerOnce<SharedMemMgr>();
  addManagerOnce<ThreadMgr>();
  addManagerOnce<DebugMgr>();
  addManagerOnce<PipeMgr>();
  addManagerOnce<OldEventMgr>();
  addManagerOnce<CallBackMgr>();
  addManagerOnce<IoPortMgr>();
  addManagerOnce<ClockMgr>();
  addManagerOnce<PortMgr>();
  addManagerOnce<TimerMgr>();
  addManagerOnce<TimerPlusMgr>();
  flags_ |= kManagersCreated;
}

void BvcustDriver::createReducedManagers() {
  addManagerOnce<SetupMgr>();
  addManagerOnce<SharedMemMgr>();
  addManagerOnce<ThreadMgr>();
  addManagerOnce<DebugMgr>();
  addManagerOnce<TracerMgr>();
}

}  // namespace vemrel
