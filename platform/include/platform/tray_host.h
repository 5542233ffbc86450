// The shell's notification area as a tray icon uses it: the icon's hidden
// window with its message queue, the icon (Shell_NotifyIcon), popup menus
// at the cursor (TrackPopupMenu) and a modal picture box (DialogBox).
// In a Qt program the icon shows on the desktop; otherwise the headless
// host shows nothing and records it all;
// tests raise the icon's mouse events and choose menu entries through it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_messages.h"

namespace platform {

// The message the shell sends the icon's window, with the mouse message as lparam.
inline constexpr uint32_t kTrayCallbackMessage = 0x8100;
inline constexpr uint32_t kWmLButtonDown = 0x0201;
inline constexpr uint32_t kWmLButtonDblClk = 0x0203;
inline constexpr uint32_t kWmRButtonDown = 0x0204;

// Shell_NotifyIcon's actions and the record's fields in use (NOTIFYICONDATA).
inline constexpr uint32_t kNimAdd = 0;
inline constexpr uint32_t kNimDelete = 2;
inline constexpr uint32_t kNifMessage = 1;
inline constexpr uint32_t kNifIcon = 2;
inline constexpr uint32_t kNifTip = 4;
// The tip's field holds 64 bytes.
inline constexpr std::size_t kMaxTrayTip = 63;

struct NotifyIconData {
  uint32_t window = 0;
  uint32_t id = 0;
  uint32_t flags = 0;
  uint32_t callback_message = 0;
  std::string icon;  // the icon resource's name
  std::string tip;
  bool operator==(const NotifyIconData&) const = default;
};

struct PopupMenuItem {
  std::string text;
  uint32_t command = 0;  // 0 for a separator
  bool separator = false;
  bool default_item = false;
  std::vector<PopupMenuItem> submenu;
  bool operator==(const PopupMenuItem&) const = default;
};

struct PictureBox {
  std::string dialog;   // the dialog resource's name
  std::string caption;
  std::string picture;  // the bitmap resource's name
  uint32_t time_ms = 0;  // 0: until closed
  bool closable = false;
  bool operator==(const PictureBox&) const = default;
};

class TrayHost {
 public:
  virtual ~TrayHost() = default;
  // RegisterClass and CreateWindow of a hidden window: its handle, 0 when refused.
  virtual uint32_t CreateHiddenWindow(const std::string& class_name) = 0;
  // DestroyWindow and UnregisterClass; its waiting messages are dropped.
  virtual void DestroyHiddenWindow(uint32_t window) = 0;
  // PeekMessage with removal: the next message for the window, if one waits.
  virtual std::optional<WindowMessage> TakeMessage(uint32_t window) = 0;
  virtual bool NotifyIcon(uint32_t action, const NotifyIconData& data) = 0;
  // The menu at the cursor until a choice: the chosen command, 0 for none.
  virtual uint32_t TrackPopupMenu(const std::vector<PopupMenuItem>& menu, uint32_t owner_window) = 0;
  // Shows the box until its time is up or it is closed: the dialog's result.
  virtual int32_t ShowPictureBox(const PictureBox& box) = 0;
};

// The host in use: the installed one; else the Qt host (platform/qt) while
// the process owns a QApplication; else a process-wide headless host.
TrayHost& GetTrayHost();
// Installs one (not owned); nullptr restores the process's own.
void SetTrayHost(TrayHost* host);

// The hidden windows of a host and the messages waiting for them.
class TrayWindowQueue : public TrayHost {
 public:
  uint32_t CreateHiddenWindow(const std::string& class_name) override;
  void DestroyHiddenWindow(uint32_t window) override;
  std::optional<WindowMessage> TakeMessage(uint32_t window) override;

 protected:
  // Queues the shell's message of a mouse event for the icon's window.
  void PostMouseMessage(const NotifyIconData& icon, uint32_t mouse_message);

 private:
  std::mutex queue_mutex_;
  uint32_t last_window_ = 0x10010;
  std::deque<WindowMessage> messages_;
};

class HeadlessTrayHost final : public TrayWindowQueue {
 public:
  bool NotifyIcon(uint32_t action, const NotifyIconData& data) override;
  // Records the menu and answers the command chosen for menus (0 at first).
  uint32_t TrackPopupMenu(const std::vector<PopupMenuItem>& menu, uint32_t owner_window) override;
  // Records the box; its time is taken as over at once (result 1).
  int32_t ShowPictureBox(const PictureBox& box) override;

  // The icon the notification area shows, if any.
  std::optional<NotifyIconData> Icon() const;
  std::vector<std::vector<PopupMenuItem>> Menus() const;
  std::vector<PictureBox> PictureBoxes() const;
  // Queues the mouse message for the icon's window as the shell does; false without an icon.
  bool Raise(uint32_t mouse_message);
  void ChooseInMenus(uint32_t command);
  // True once the condition holds on the host's records, within timeout_ms.
  bool WaitUntil(const std::function<bool(const HeadlessTrayHost&)>& condition, uint32_t timeout_ms) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::optional<NotifyIconData> icon_;
  std::vector<std::vector<PopupMenuItem>> menus_;
  std::vector<PictureBox> boxes_;
  uint32_t choice_ = 0;
};

}  // namespace platform
