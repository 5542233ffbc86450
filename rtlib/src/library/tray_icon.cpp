// The tray icon's thread, window procedure and removal.
#include "library/tray_icon.h"

#include <bvc/system_info.h>

#include <algorithm>
#include <string>

#include "platform/tray_host.h"

namespace vemrel {
namespace {

constexpr const char* kWindowClass = "BV_trayIconWndProc";
constexpr std::uint32_t kIconNumber = 1;
// The loop's pauses (100-ns units): before a waiting message, and while none waits.
constexpr std::uint32_t kMessagePause = 200000;
constexpr std::uint32_t kIdlePause = 800000;

std::atomic<std::uint32_t> g_popup_owner{0};

}  // namespace

TrayIcon::TrayIcon(const char* tip, const char* icon_name) : tip_(tip), icon_name_(icon_name) {}

TrayIcon::~TrayIcon() { removeIcon(); }

std::uint32_t TrayIcon::popupOwner() { return g_popup_owner.load(); }

void TrayIcon::raise(EventCode code) {
  notifier_.set(code);
  notifier_.notify();
}

void TrayIcon::addIcon() {
  if (added_) return;
  platform::NotifyIconData data;
  data.window = window_;
  data.id = kIconNumber;
  data.flags = platform::kNifMessage | platform::kNifIcon | platform::kNifTip;
  data.callback_message = platform::kTrayCallbackMessage;
  data.icon = icon_name_.text();
  data.tip.assign(tip_.text(), std::min<std::size_t>(tip_.length(), platform::kMaxTrayTip));
  added_ = platform::GetTrayHost().NotifyIcon(platform::kNimAdd, data);
}

std::uint32_t TrayIcon::run() {
  platform::TrayHost& host = platform::GetTrayHost();
  window_ = host.CreateHiddenWindow(kWindowClass);
  addIcon();
  while (true) {
    const std::uint32_t window = window_;
    std::optional<platform::WindowMessage> message;
    if (window != 0 && (message = host.TakeMessage(window))) {
      sleep(kMessagePause);
      windowProcedure(*message);
    } else if (stopRequested() || !sleep(kIdlePause)) {
      return 0;
    }
  }
}

void TrayIcon::windowProcedure(const platform::WindowMessage& message) {
  if (message.message != platform::kTrayCallbackMessage) return;
  switch (message.lparam) {
    case platform::kWmLButtonDown:
      raise(kLeftButton);
      break;
    case platform::kWmLButtonDblClk:
      raise(kLeftDoubleClick);
      break;
    case platform::kWmRButtonDown:
      g_popup_owner = message.window;
      raise(kRightButton);
      break;
    default:
      break;
  }
}

void TrayIcon::removeIcon() {
  // Another thread ends the tray thread first, so that it cannot add the
  // icon again behind the removal. The tray thread cannot wait for its own
  // end: it only asks for it and ends once its handler has returned.
  const bool on_tray_thread = threadId() == BVC::currentThreadId() && state() == kRunning;
  if (!on_tray_thread) stop();
  platform::TrayHost& host = platform::GetTrayHost();
  if (added_.exchange(false)) {
    platform::NotifyIconData data;
    data.window = window_;
    data.id = kIconNumber;
    host.NotifyIcon(platform::kNimDelete, data);
  }
  if (const std::uint32_t window = window_.exchange(0); window != 0) host.DestroyHiddenWindow(window);
  if (on_tray_thread) stopAndWait(1);
}

}  // namespace vemrel
