// Where the status window opens: at its stored place (or the first corner),
// unless that covers the host program's main window, whose menu starts at
// the same corner; then beside the main window.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace tvlink {

// The host program's main window (its QMainWindow), or null.
QWidget* host_main_window(const QWidget* except);

// The place for a window of frame size own that wants to open at wanted:
// wanted itself when it leaves main free (or there is no main window, an
// empty rectangle); otherwise right of main, else left of it, where that
// fits on screen; else at the screen's right edge, level with main's top, so
// that at least the main window's menu stays free.
QPoint status_window_place(QPoint wanted, QSize own, QRect main, QRect screen);

}  // namespace tvlink
