// TrayIcon: the developer installation's icon in the notification area, run
// by its own thread ("TrayIcon") with a hidden window that takes the icon's
// mouse messages and raises them as events to the icon's observers.
#pragma once

#include <bvc/notifier.h>
#include <bvc/string.h>
#include <bvc/thread.h>

#include <atomic>
#include <cstdint>

#include "platform/window_messages.h"

namespace vemrel {

class TrayIcon final : public BVC::Thread {
 public:
  enum EventCode : std::uint8_t { kLeftButton = 0, kRightButton = 1, kLeftDoubleClick = 2 };

  // Constructs without starting the thread.
  TrayIcon(const char* tip, const char* icon_name);
  ~TrayIcon() override;

  // Takes the icon and its window away and ends the thread; on the tray
  // thread itself (a menu choice that closes the driver) the thread ends
  // when its handler returns.
  void removeIcon();
  // Stores the code and notifies the icon's observers.
  void raise(EventCode code);

  BVC::_Notifier<EventCode>& notifier() { return notifier_; }
  // The window that owns the popup menu: the icon's window after a right click.
  static std::uint32_t popupOwner();

 protected:
  std::uint32_t run() override;

 private:
  void addIcon();
  void windowProcedure(const platform::WindowMessage& message);

  std::atomic<std::uint32_t> window_{0};
  BVC::String tip_;
  BVC::String icon_name_;
  BVC::_Style<EventCode> notifier_;
  std::atomic<bool> added_{false};
};

}  // namespace vemrel
