// Where a window of the Qt programs opens. A stored place (from the
// window's last session) is used only where the whole window lies on a
// screen there, the one it opens on: a place stored on a larger screen or on
// a screen that is gone is passed over, and the window opens as at a first
// start (StoredPlaceOnScreen, the one rule every window that restores a
// place passes). A window placed before its window manager framed it knows
// its frame only from the main window's, if at all: once it is on the
// screen, its own frame is checked so too, and where it is not wholly on a
// screen the window is placed as at a first start (RestoreStoredPlace and
// MoveFloatingWindow, the two ways a window takes its stored place). A floating window then opens at that place (or its first
// corner), unless that covers the host program's main window, whose menu
// starts at the same corner; then beside the main window, clear of the
// other windows it shows, and where the screen has no room for that, over the
// main window's working area, never its menu and tool bars.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

class QWidget;

namespace platform {

// The available areas of the program's screens, in screen coordinates.
std::vector<QRect> ScreenAreas();
// Whether frame lies wholly within one of the screens' areas.
bool LiesOnAScreen(const QRect& frame, const std::vector<QRect>& screens);
// The stored place, when a window of frame size own lies wholly on one of
// the screens there; none otherwise, and none without a stored place: the
// window then opens where a first start opens it.
std::optional<QPoint> StoredPlaceOnScreen(std::optional<QPoint> stored, QSize own, const std::vector<QRect>& screens);
// The same for window, at the frame size it opens with, on the program's screens.
std::optional<QPoint> StoredPlaceOnScreen(std::optional<QPoint> stored, const QWidget& window);
// The frame size window opens with: its frame once shown; before, its size
// (its size hint while it was never sized) with a frame like the host's
// main window's around it.
QSize OpeningFrameSize(const QWidget& window);
// Puts window at its stored place (and at size, where it keeps its size
// too) when its frame lies wholly on a screen there at the frame size it
// opens with; otherwise leaves it where it is, at the place (and size) of a
// first start. Returns whether it restored. A window not yet on the screen
// (not shown, or shown but not yet exposed) is checked once more when it
// first is, with its own frame, and put back as at a first start where that
// frame is not wholly on a screen; a place the user gives it later is not
// checked.
bool RestoreStoredPlace(QWidget& window, std::optional<QPoint> stored, std::optional<QSize> size = std::nullopt);

// Where a floating window asks to open: the place its last session stored,
// if any, and the place it opens at without one (its first start).
struct AskedPlace {
  std::optional<QPoint> stored;
  QPoint firstStart;
};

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

// Moves window to PlaceFloatingWindow for the place asked (the stored one
// where StoredPlaceOnScreen lets it, else the first start's), against the
// host's main window (mainBars: its menu and tool bars, in screen
// coordinates), the other windows shown (not dialogs or menus) and the
// screen it is on. A window not yet on the screen that keeps its stored
// place is checked once more when it first is, with its own frame, as
// RestoreStoredPlace does, and placed for its first start's place where that
// frame is not wholly on a screen.
void MoveFloatingWindow(QWidget& window, const AskedPlace& asked, QRect mainBars);

// The menu and tool bars of a main window (a QMainWindow) in screen
// coordinates: its frame from the top down to its central widget; the whole
// frame when it shows none; empty without a main window.
QRect MainWindowBars(const QWidget* main);
// MoveFloatingWindow against the bars of the host's main window: for a
// window of a library, which knows no more of the host than that.
void MoveFloatingWindow(QWidget& window, const AskedPlace& asked);
// Places window so (the overload above) and shows it; while the host's main
// window is not shown yet (a library's window opened as the host starts),
// only once it is: before that it has neither its place nor its bars.
void ShowFloatingWindow(QWidget& window, const AskedPlace& asked);

}  // namespace platform
