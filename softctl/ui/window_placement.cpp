// The status window's place beside the host program's main window.
#include "window_placement.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

#include <algorithm>

namespace tvlink {
namespace {

constexpr int kGap = 8;  // between the main window and the status window

}  // namespace

QWidget* host_main_window(const QWidget* except) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget != except && qobject_cast<QMainWindow*>(widget) != nullptr) return widget;
  }
  return nullptr;
}

QPoint status_window_place(QPoint wanted, QSize own, QRect main, QRect screen) {
  if (main.isEmpty() || !QRect(wanted, own).intersects(main)) return wanted;
  const int top = std::max(main.top(), screen.top());
  const QRect right(QPoint(main.right() + 1 + kGap, top), own);
  if (screen.isEmpty() || screen.contains(right)) return right.topLeft();
  const QRect left(QPoint(main.left() - kGap - own.width(), top), own);
  if (screen.contains(left)) return left.topLeft();
  return {screen.right() + 1 - own.width(), top};
}

}  // namespace tvlink
