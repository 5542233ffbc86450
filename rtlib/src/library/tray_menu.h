// The tray icon's popup menus: items with their command numbers and
// notifiers, string items, separators, and Menu, which shows its items at
// the cursor and tells the chosen item's and its own observers.
#pragma once

#include <bvc/notifier.h>
#include <bvc/string.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/tray_host.h"

namespace vemrel {

class Menu;

class MenuItem {
 public:
  // The menu and the chosen item's index, counted from 0.
  struct MenuInfo {
    Menu* menu = nullptr;
    std::uint32_t index = 0;
  };

  MenuItem() = default;
  virtual ~MenuItem() = default;
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  // Adds the item to the popup under the command number.
  virtual void append(Menu* menu, std::vector<platform::PopupMenuItem>& popup, std::uint32_t command);

  BVC::_Notifier<MenuInfo>& notifier() { return notifier_; }

 protected:
  Menu* menu_ = nullptr;
  std::uint32_t command_ = 0;
  BVC::_Style<MenuInfo> notifier_;
};

class StringMenuItem final : public MenuItem {
 public:
  explicit StringMenuItem(const char* text, bool default_item = false) : text_(text), default_(default_item) {}
  void append(Menu* menu, std::vector<platform::PopupMenuItem>& popup, std::uint32_t command) override;

 private:
  BVC::String text_;
  bool default_;
};

class MenuItemSeparator final : public MenuItem {
 public:
  void append(Menu* menu, std::vector<platform::PopupMenuItem>& popup, std::uint32_t command) override;
};

class Menu final : public MenuItem {
 public:
  // Takes the item over.
  void add(std::unique_ptr<MenuItem> item) { items_.push_back(std::move(item)); }
  // As a submenu: its items numbered 1, 2, ... under a "submenu" item.
  void append(Menu* menu, std::vector<platform::PopupMenuItem>& popup, std::uint32_t command) override;
  // Shows the items at the cursor; a choice notifies the item's observers,
  // then the menu's with (menu, command - 1).
  void track();

 private:
  std::vector<platform::PopupMenuItem> popupOfItems();

  std::vector<std::unique_ptr<MenuItem>> items_;
};

}  // namespace vemrel
