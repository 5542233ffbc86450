// BvcustDriver: this library's driver object, "Vemrel", which decides the
// managers: ErrorMgr and SetupMgr from its construction, the full set at the
// first normal open. One per process. On a developer installation it shows
// the tray icon with its menu while the driver is open, and the intro.
#pragma once

#include <bvc/notifier.h>

#include "driver/driver.h"
#include "library/tray_icon.h"
#include "library/tray_menu.h"

namespace vemrel {

class BvcustDriver final : public Driver {
 public:
  // The process's driver object, made on the first call; a construction that
  // throws leaves none, and the next call tries again.
  static BvcustDriver& instance();
  // Deletes the driver object when there is one (process detach).
  static void destroyInstance();
  static bool exists();
  // Ends the tray thread before its observers go.
  ~BvcustDriver() override;

  void createManagers() override;
  void createReducedManagers() override;

  // Set when the developer product key names a location.
  bool developerInstallation() const { return developer_; }
  TrayIcon& trayIcon() { return tray_; }

  // Developer installation only: the tray icon and the intro of the day.
  void afterOpen() override;
  void beforeClose() override;
  // Run at every last close of a normal open, on the closing thread, after
  // the managers have let go of their callbacks (the Java binding frees the
  // records of the callbacks the close removed).
  static void setCloseHook(void (*hook)());
  // Starts the kit's control program from the product's location: its
  // result, 0 when the product is not installed.
  static bool launchControlProgram(const char* product_name);

 private:
  BvcustDriver();

  // The icon's events and the menu's choices, on the tray thread.
  int onTrayEvent(TrayIcon::EventCode& code);
  int onMenuChoice(MenuItem::MenuInfo& info);
  // "Close Driver": after any open or close of another thread under way.
  void closeFromTray();

  bool developer_ = false;
  TrayIcon tray_;
  BVC::_Subscriber<BvcustDriver, TrayIcon::EventCode> tray_events_{this, &BvcustDriver::onTrayEvent};
  BVC::_Subscriber<BvcustDriver, MenuItem::MenuInfo> menu_choices_{this, &BvcustDriver::onMenuChoice};
};

}  // namespace vemrel
