// Where a floating window of the Qt programs opens: at its stored place (or
// its first corner), unless that covers the host program's main window, whose
// menu starts at the same corner; then beside the main window, clear of the
// other windows it shows, and where the screen has no room for that, over the
// main window's working area, never its menu and tool bars.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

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

// What a floating window keeps free: the host's main window (its frame), the
// part of it with its menu and tool bars, and the program's other windows
// shown (the controller's status window among them). Screen coordinates.
struct WindowNeighbours {
  QRect main;
  QRect mainBars;
  std::vector<QRect> others;
};

// The place for a window of frame size own that wants to open at wanted,
// the first of:
// 1. wanted, when it covers neither the main window nor another window;
// 2. beside the main window from its top, right of it (right of the windows
//    already there, else below them), else left of it, where that is on
//    screen and free;
// 3. where the screen has no such room (a main window that fills a screen of
//    1280 x 800): over the main window's working area, never its bars nor
//    another window, from the screen's right edge below the bars, left past
//    every window in the way;
// 4. PlaceClearOfMainWindow's place.
QPoint PlaceFloatingWindow(QPoint wanted, QSize own, const WindowNeighbours& around, QRect screen);

// Moves window to PlaceFloatingWindow for wanted, against the host's main
// window (mainBars: its menu and tool bars, in screen coordinates), the
// other windows shown (not dialogs or menus) and the screen it is on.
void MoveFloatingWindow(QWidget& window, QPoint wanted, QRect mainBars);

// The menu and tool bars of a main window (a QMainWindow) in screen
// coordinates: its frame from the top down to its central widget; the whole
// frame when it shows none; empty without a main window.
QRect MainWindowBars(const QWidget* main);
// MoveFloatingWindow against the bars of the host's main window: for a
// window of a library, which knows no more of the host than that.
void MoveFloatingWindow(QWidget& window, QPoint wanted);
// Places window so (the overload above) and shows it; while the host's main
// window is not shown yet (a library's window opened as the host starts),
// only once it is: before that it has neither its place nor its bars.
void ShowFloatingWindow(QWidget& window, QPoint wanted);

}  // namespace platform
