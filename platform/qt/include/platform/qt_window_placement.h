// Where a floating window of the Qt programs opens: at its stored place (or
// its first corner), unless that covers the host program's main window, whose
// menu starts at the same corner; then beside the main window.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

// The host program's main window (its QMainWindow), or null.
QWidget* HostMainWindow(const QWidget* except);

// The place for a window of frame size own that wants to open at wanted:
// wanted itself when it leaves main free (or there is no main window, an
// empty rectangle); otherwise right of main, else left of it, where that
// fits on screen; else at the screen's right edge, level with main's top, so
// that at least the main window's menu stays free.
QPoint PlaceClearOfMainWindow(QPoint wanted, QSize own, QRect main, QRect screen);

// Moves window to PlaceClearOfMainWindow for wanted, against the host's main
// window and the screen it is on.
void MoveClearOfMainWindow(QWidget& window, QPoint wanted);

}  // namespace platform
