// The tray host of a Qt program: the icon in the desktop's notification
// area (QSystemTrayIcon), its menus and the picture box, all made on the
// application's thread whichever thread asks. The pictures are drawn here.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/tray_host.h"

class QSystemTrayIcon;

namespace platform {

class QtTrayHost final : public TrayWindowQueue {
 public:
  // Needs the process's QApplication.
  QtTrayHost();
  ~QtTrayHost() override;

  bool NotifyIcon(uint32_t action, const NotifyIconData& data) override;
  uint32_t TrackPopupMenu(const std::vector<PopupMenuItem>& menu, uint32_t owner_window) override;
  int32_t ShowPictureBox(const PictureBox& box) override;

  // The icon on the desktop, for tests (null when none).
  QSystemTrayIcon* SystemTrayIcon() const { return icon_.get(); }

 private:
  void queueMouseMessage(uint32_t mouse_message);

  std::mutex mutex_;
  std::optional<NotifyIconData> data_;
  std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace platform
