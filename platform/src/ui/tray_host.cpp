// The tray host in use and the headless host.
#include "platform/tray_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>

#include "platform/program_files.h"
#include "platform/windows_errors.h"

namespace platform {
namespace {

// Chooses the TrayHost the process talks to, and implements the one used without a desktop.
// GetTrayHost prefers the host given to SetTrayHost, then a Qt host from a plugin, then a static
// HeadlessTrayHost. The headless host records its icon, menus and picture boxes under mutex_ and
// signals changed_, while window messages wait in TrayWindowQueue under queue_mutex_. Raise joins
// the two: it copies the icon under one lock and posts a message under the other, for TakeMessage
// to fetch.
std::atomic<TrayHost*> g_installed{nullptr};
std::atomic<TrayHost*> g_desktop{nullptr};

constexpr const char* kQtTrayPlugin = "libplatform_qt_tray.so";

// The Qt tray host, when the process has Qt's widgets loaded and owns a
// QApplication: the plugin beside the library (or program) that holds
// this code makes it. Null otherwise; asked again on the next call.
TrayHost* desktopTrayHost() {
  if (TrayHost* desktop = g_desktop.load()) return desktop;
  // The mangled name is QApplication::exec(), sought only among libraries already loaded, so a
  // process without Qt Widgets stops here and never opens the plugin.
  if (dlsym(RTLD_DEFAULT, "_ZN12QApplication4execEv") == nullptr) return nullptr;
  const std::string path = ModulePathOf(reinterpret_cast<const void*>(&desktopTrayHost));
  // The + 1 keeps the slash: "/opt/app/libx.so" gives "/opt/app/" and the plugin's name. Without a
  // slash, npos + 1 wraps to 0 and the bare name is left for dlopen's own search.
  const std::string plugin = path.substr(0, path.rfind('/') + 1) + kQtTrayPlugin;
  void* library = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  using Factory = TrayHost* (*)();
  const auto factory = reinterpret_cast<Factory>(dlsym(library, "PlatformQtTrayHost"));
  TrayHost* host = factory != nullptr ? factory() : nullptr;
  if (host == nullptr) {
    // Gives back the reference dlopen took, so that a later call starts afresh.
    dlclose(library);
    return nullptr;
  }
  // The plugin stays loaded for the process: its host is never deleted.
  g_desktop.store(host);
  return host;
}

}  // namespace

TrayHost& GetTrayHost() {
  if (TrayHost* installed = g_installed.load()) return *installed;
  if (TrayHost* desktop = desktopTrayHost()) return *desktop;
  static HeadlessTrayHost own;
  return own;
}

void SetTrayHost(TrayHost* host) { g_installed.store(host); }

uint32_t TrayWindowQueue::CreateHiddenWindow(const std::string&) {
  const std::lock_guard lock(queue_mutex_);
  return ++last_window_;
}

void TrayWindowQueue::DestroyHiddenWindow(uint32_t window) {
  const std::lock_guard lock(queue_mutex_);
  // Messages still queued for the window go with it, so none can be taken for it later unless
  // posted anew.
  std::erase_if(messages_, [&](const WindowMessage& message) { return message.window == window; });
}

std::optional<WindowMessage> TrayWindowQueue::TakeMessage(uint32_t window) {
  const std::lock_guard lock(queue_mutex_);
  // Takes the window's oldest message; those of other windows keep their places and order.
  const auto found = std::find_if(messages_.begin(), messages_.end(),
                                  [&](const WindowMessage& message) { return message.window == window; });
  if (found == messages_.end()) return std::nullopt;
  const WindowMessage message = *found;
  messages_.erase(found);
  return message;
}

void TrayWindowQueue::PostMouseMessage(const NotifyIconData& icon, uint32_t mouse_message) {
  const std::lock_guard lock(queue_mutex_);
  messages_.push_back({icon.window, icon.callback_message, icon.id, mouse_message});
}

bool HeadlessTrayHost::NotifyIcon(uint32_t action, const NotifyIconData& data) {
  {
    const std::lock_guard lock(mutex_);
    if (action == kNimAdd) {
      // There is one icon for the whole host, whichever window or id asks: it must be deleted
      // before another add succeeds.
      if (icon_) {
        SetLastError(kErrorAlreadyExists);
        return false;
      }
      icon_ = data;
      icon_->tip.resize(std::min(icon_->tip.size(), kMaxTrayTip));
    } else if (action == kNimDelete && icon_ && icon_->window == data.window && icon_->id == data.id) {
      icon_.reset();
    } else {
      // Reached by every other action, and by a delete when no icon is held or when its window and
      // id do not both match.
      SetLastError(kErrorInvalidParameter);
      return false;
    }
  }
  changed_.notify_all();
  return true;
}

// Never blocks: it records the menu and answers with the command preset by ChooseInMenus, without
// checking that the menu contains it.
uint32_t HeadlessTrayHost::TrackPopupMenu(const std::vector<PopupMenuItem>& menu, uint32_t) {
  uint32_t choice = 0;
  {
    const std::lock_guard lock(mutex_);
    menus_.push_back(menu);
    choice = choice_;
  }
  changed_.notify_all();
  return choice;
}

int32_t HeadlessTrayHost::ShowPictureBox(const PictureBox& box) {
  {
    const std::lock_guard lock(mutex_);
    boxes_.push_back(box);
  }
  changed_.notify_all();
  return 1;
}

std::optional<NotifyIconData> HeadlessTrayHost::Icon() const {
  const std::lock_guard lock(mutex_);
  return icon_;
}

std::vector<std::vector<PopupMenuItem>> HeadlessTrayHost::Menus() const {
  const std::lock_guard lock(mutex_);
  return menus_;
}

std::vector<PictureBox> HeadlessTrayHost::PictureBoxes() const {
  const std::lock_guard lock(mutex_);
  return boxes_;
}

bool HeadlessTrayHost::Raise(uint32_t mouse_message) {
  const std::optional<NotifyIconData> icon = Icon();
  if (icon) PostMouseMessage(*icon, mouse_message);
  return icon.has_value();
}

void HeadlessTrayHost::ChooseInMenus(uint32_t command) {
  const std::lock_guard lock(mutex_);
  choice_ = command;
}

bool HeadlessTrayHost::WaitUntil(const std::function<bool(const HeadlessTrayHost&)>& condition,
                                 uint32_t timeout_ms) const {
  // The condition reads the records through the locking accessors, so it
  // is asked without the lock, between short waits for a change.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Asked before the deadline is looked at, so even a timeout of 0 gives the condition one try.
  while (!condition(*this)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::unique_lock lock(mutex_);
    // A change made between the check and this lock wakes nobody here; the 10 ms limit bounds how
    // long it goes unseen.
    changed_.wait_for(lock, std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace platform
