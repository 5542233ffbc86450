// The tray icon's popup menus.
#include "library/tray_menu.h"

#include "library/tray_icon.h"

namespace vemrel {

// Builds the popup afresh for each display and leads the user's choice back to the item. Items are
// numbered from 1 in list order, so command n belongs to items_[n - 1], and 0 means no choice.
void MenuItem::append(Menu* menu, std::vector<platform::PopupMenuItem>&, std::uint32_t command) {
  menu_ = menu;
  command_ = command;
  notifier_.set({menu, command});
}

void StringMenuItem::append(Menu* menu, std::vector<platform::PopupMenuItem>& popup, std::uint32_t command) {
  MenuItem::append(menu, popup, command);
  popup.push_back({text_.text(), command, false, default_, {}});
}

void MenuItemSeparator::append(Menu* menu, std::vector<platform::PopupMenuItem>& popup, std::uint32_t) {
  // A separator stores command 0 but still uses up its number: an item after one item and a
  // separator gets 3 and is found at index 2.
  MenuItem::append(menu, popup, 0);
  popup.push_back({"", 0, true, false, {}});
}

std::vector<platform::PopupMenuItem> Menu::popupOfItems() {
  std::vector<platform::PopupMenuItem> popup;
  std::uint32_t command = 0;
  for (const auto& item : items_) item->append(this, popup, ++command);
  return popup;
}

void Menu::append(Menu* menu, std::vector<platform::PopupMenuItem>& popup, std::uint32_t command) {
  MenuItem::append(menu, popup, command);
  popup.push_back({"submenu", command, false, false, popupOfItems()});
}

void Menu::track() {
  const std::uint32_t chosen = platform::GetTrayHost().TrackPopupMenu(popupOfItems(), TrayIcon::popupOwner());
  if (chosen == 0 || chosen > items_.size()) return;
  items_[chosen - 1]->notifier().notify();
  // The menu's observers get the index from 0, the item's own observers the command from 1.
  notifier_.set({this, chosen - 1});
  notifier_.notify();
}

}  // namespace vemrel
