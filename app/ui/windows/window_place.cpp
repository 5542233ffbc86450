// Window places in the settings.
#include "ui/windows/window_place.h"

#include <QWidget>

#include "core/params/registry_settings.h"

// Carries window positions to and from the numbered settings. StoredWindowPlace pairs the stored
// place with a first-start place; RestoreWindowPlace passes the window's current position as the
// latter and leaves the move to platform::RestoreStoredPlace.
int32_t SettingOr(int32_t number, int32_t fallback) {
  int32_t value = 0;
  return ReadSetting(number, &value, nullptr, nullptr) ? value : fallback;
}

void WriteWindowPlace(const QWidget& window, int32_t leftSetting, int32_t topSetting) {
  WriteSetting(leftSetting, window.x(), 0, nullptr);
  WriteSetting(topSetting, window.y(), 0, nullptr);
}

platform::AskedPlace StoredWindowPlace(int32_t leftSetting, int32_t topSetting, QPoint firstStart) {
  int32_t left = 0;
  int32_t top = 0;
  const bool hasLeft = ReadSetting(leftSetting, &left, nullptr, nullptr);
  const bool hasTop = ReadSetting(topSetting, &top, nullptr, nullptr);
  platform::AskedPlace asked{std::nullopt, firstStart};
  // One missing coordinate comes from firstStart: left 300 stored, top missing and firstStart (1,
  // 200) give (300, 200).
  if (hasLeft || hasTop) asked.stored = QPoint(hasLeft ? left : firstStart.x(), hasTop ? top : firstStart.y());
  return asked;
}

void RestoreWindowPlace(QWidget& window, int32_t leftSetting, int32_t topSetting) {
  platform::RestoreStoredPlace(window, StoredWindowPlace(leftSetting, topSetting, window.pos()).stored);
}
