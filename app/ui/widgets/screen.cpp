// The screen size service.
#include "ui/widgets/screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Reports the size set through SetScreenSize while there is one, otherwise the primary screen's,
// and 800 x 600 when Qt knows no screen.
std::optional<TScreenSize> gFixedScreenSize;

}  // namespace

TScreenSize ScreenSize() {
  if (gFixedScreenSize) return *gFixedScreenSize;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {800, 600};
  const QSize size = screen->geometry().size();
  return {size.width(), size.height()};
}

void SetScreenSize(std::optional<TScreenSize> size) { gFixedScreenSize = size; }
