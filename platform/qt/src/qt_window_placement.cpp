// A floating window's place beside the host program's main window.
#include "platform/qt_window_placement.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace platform {
namespace {

constexpr int kGap = 8;  // between the main window and the floating window

}  // namespace

QWidget* HostMainWindow(const QWidget* except) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget != except && qobject_cast<QMainWindow*>(widget) != nullptr) return widget;
  }
  return nullptr;
}

QPoint PlaceClearOfMainWindow(QPoint wanted, QSize own, QRect main, QRect screen) {
  if (main.isEmpty() || !QRect(wanted, own).intersects(main)) return wanted;
  const int top = std::max(main.top(), screen.top());
  const QRect right(QPoint(main.right() + 1 + kGap, top), own);
  if (screen.isEmpty() || screen.contains(right)) return right.topLeft();
  const QRect left(QPoint(main.left() - kGap - own.width(), top), own);
  if (screen.contains(left)) return left.topLeft();
  return {screen.right() + 1 - own.width(), top};
}

void MoveClearOfMainWindow(QWidget& window, QPoint wanted) {
  const QWidget* main = HostMainWindow(&window);
  const QScreen* screen = main != nullptr ? main->screen() : QGuiApplication::primaryScreen();
  window.move(PlaceClearOfMainWindow(wanted, window.frameGeometry().size(),
                                     main != nullptr ? main->frameGeometry() : QRect(),
                                     screen != nullptr ? screen->availableGeometry() : QRect()));
}

}  // namespace platform
