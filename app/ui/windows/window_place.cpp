// Window places in the settings.
#include "ui/windows/window_place.h"

#include <QWidget>

#include "core/params/registry_settings.h"

int32_t SettingOr(int32_t number, int32_t fallback) {
  int32_t value = 0;
  return ReadSetting(number, &value, nullptr, nullptr) ? value : fallback;
}

void WriteWindowPlace(const QWidget& window, int32_t leftSetting, int32_t topSetting) {
  WriteSetting(leftSetting, window.x(), 0, nullptr);
  WriteSetting(topSetting, window.y(), 0, nullptr);
}
