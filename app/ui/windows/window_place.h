// The places of the floating windows in the numbered settings: read with the
// layout's value as fallback, written when a window goes.
#pragma once

#include <cstdint>

class QWidget;

// The setting's value; fallback when it is missing, out of its range, or the
// program runs without the registry ("-reg").
int32_t SettingOr(int32_t number, int32_t fallback);
// The window's left and top into the two settings.
void WriteWindowPlace(const QWidget& window, int32_t leftSetting, int32_t topSetting);
