// This library's driver object and its managers.
#include "library/bvcust_driver.h"

#include <bvc/date.h>
#include <bvc/exceptions.h>
#include <bvc/program.h>
#include <bvc/reg_value.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "base/registry_config.h"
#include "driver/error_mgr.h"
#include "library/about_box.h"
#include "library/service_managers.h"
#include "platform/processor_exceptions.h"

namespace vemrel {
namespace {

constexpr const char* kProductName = "Vemrel Real-time Driver 8 - Developer Installation";
constexpr const char* kProductsKey = "Products\\";
// The intro shows this long when the driver opens.
constexpr std::uint32_t kIntroTime_ms = 2000;
// The tray menu's entries by index (the separator counts).
constexpr std::uint32_t kAboutEntry = 0;
constexpr std::uint32_t kCloseDriverEntry = 2;
// How long the tray's close waits for the driver's lock before it looks at its stop flag again.
constexpr int kTrayLockSlice_ms = 20;

std::atomic<void (*)()> g_close_hook{nullptr};

BVC::RegKey productKey(const char* product_name) {
  return BVC::RegKey(&BVC::RegKey::root(BVC::RegKey::kMakerKey), BVC::String(kProductsKey) + product_name);
}

// The product's "Location", empty when the key or the value is missing.
BVC::String productLocation(const char* product_name) {
  BVC::RegValue location(productKey(product_name), "Location");
  const char* text = location.exists() ? location.getString() : nullptr;
  return BVC::String(text != nullptr ? text : "");
}

// Held while the driver object is made (the configuration read, the
// managers made) and deleted, by the library's load and by every export: a
// processor fault on the way (which its guard turns into the load's or the
// export's failure) releases it, so that the next call makes the object
// rather than wait for it for good.
platform::FaultReleasedMutex<std::mutex> g_instance_mutex;
std::atomic<BvcustDriver*> g_instance{nullptr};

}  // namespace

BvcustDriver::BvcustDriver() : Driver("Vemrel"), tray_(kProductName, "ICO_NUVIX") {
  addManagerOnce<ErrorMgr>();
  addManagerOnce<SetupMgr>();
  developer_ = !productLocation(kProductName).isEmpty();
  tray_.notifier().attach(tray_events_);
}

BvcustDriver::~BvcustDriver() { tray_.removeIcon(); }

BvcustDriver& BvcustDriver::instance() {
  if (BvcustDriver* existing = g_instance.load(std::memory_order_acquire)) return *existing;
  const platform::FaultReleasedLock lock(g_instance_mutex);
  if (BvcustDriver* existing = g_instance.load(std::memory_order_acquire)) return *existing;
  auto* made = new BvcustDriver();
  g_instance.store(made, std::memory_order_release);
  return *made;
}

void BvcustDriver::destroyInstance() {
  const platform::FaultReleasedLock lock(g_instance_mutex);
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

void BvcustDriver::afterOpen() {
  if (!developer_) return;
  tray_.start("TrayIcon");
  BVC::RegValue hide_intro(driverKey(getName()), "HideIntro");
  BVC::RegValue last_started(driverKey(getName()), "LastStarted");
  const std::uint32_t hidden = hide_intro.exists() ? hide_intro.getDword() : 0;
  const std::uint32_t last_day = last_started.exists() ? last_started.getDword() : 0;
  const auto today = static_cast<std::uint32_t>(BVC::todayDayNumber());
  bool show_intro = hidden == 0;
  if (today != last_day) {
    last_started.setDword(today);
    show_intro = true;
  }
  if (show_intro) showAboutBox(kIntroTime_ms, true);
}

void BvcustDriver::beforeClose() {
  if (developer_) tray_.removeIcon();
  if (void (*hook)() = g_close_hook.load()) hook();
}

void BvcustDriver::setCloseHook(void (*hook)()) { g_close_hook = hook; }

int BvcustDriver::onTrayEvent(TrayIcon::EventCode& code) {
  switch (code) {
    case TrayIcon::kLeftButton:
      showAboutBox(0, true);
      break;
    case TrayIcon::kRightButton: {
      Menu menu;
      menu.add(std::make_unique<StringMenuItem>((BVC::String("About ") + kProductName + "...").text()));
      menu.add(std::make_unique<MenuItemSeparator>());
      menu.add(std::make_unique<StringMenuItem>("Close Driver"));
      menu.notifier().attach(menu_choices_);
      menu.track();
      break;
    }
    case TrayIcon::kLeftDoubleClick:
      launchControlProgram(kProductName);
      break;
  }
  return BVC::Notifier::kContinue;
}

int BvcustDriver::onMenuChoice(MenuItem::MenuInfo& info) {
  if (info.index == kAboutEntry) {
    showAboutBox(0, true);
  } else if (info.index == kCloseDriverEntry) {
    closeFromTray();
  }
  return BVC::Notifier::kContinue;
}

void BvcustDriver::closeFromTray() {
  // A close that is under way waits for this thread to end (it removes the
  // icon): the tray gives up its close then rather than wait for ever.
  // Polled with try_lock: a timed lock (pthread_mutex_clocklock) is not seen
  // by the thread sanitizer, which then reports the unlock as a fault.
  std::unique_lock lock(openCloseLock(), std::defer_lock);
  while (!lock.try_lock()) {
    if (tray_.stopRequested()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(kTrayLockSlice_ms));
  }
  try {
    close(true);
  } catch (const BVC::XError&) {
    // The close has reported its failure; the menu has nothing to give it to.
  }
}

bool BvcustDriver::launchControlProgram(const char* product_name) {
  if (!productKey(product_name).exists()) return false;
  BVC::Program program(productLocation(product_name) + "bin\\Bvcontrol.exe");
  return program.start("", 0, "");
}

void BvcustDriver::createReducedManagers() {
  addManagerOnce<SetupMgr>();
  addManagerOnce<SharedMemMgr>();
  addManagerOnce<ThreadMgr>();
  addManagerOnce<DebugMgr>();
  addManagerOnce<TracerMgr>();
}

}  // namespace vemrel
