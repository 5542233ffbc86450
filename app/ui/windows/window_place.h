// The places of the windows in the numbered settings: read with the layout's
// value as fallback, written when a window goes. A stored place is used only
// where the whole window lies on a screen there, checked again with the
// window's own frame once it is on the screen (platform::RestoreStoredPlace);
// otherwise the window opens as at a first start.
#pragma once

#include <QPoint>

#include <cstdint>

#include "platform/qt_window_placement.h"

class QWidget;

// The setting's value; fallback when it is missing, out of its range, or the
// program runs without the registry ("-reg").
int32_t SettingOr(int32_t number, int32_t fallback);
// The window's left and top into the two settings.
void WriteWindowPlace(const QWidget& window, int32_t leftSetting, int32_t topSetting);
// The place the two settings store (one missing: the first start's
// coordinate), none when neither is stored, and the first start's place.
platform::AskedPlace StoredWindowPlace(int32_t leftSetting, int32_t topSetting, QPoint firstStart);
// Moves window to the place the two settings store when the whole window
// lies on a screen there; otherwise it stays where it is, at the place of a
// first start. Where its own frame, once on the screen, is not wholly on a
// screen at the stored place, it goes back to that first start's place.
void RestoreWindowPlace(QWidget& window, int32_t leftSetting, int32_t topSetting);
