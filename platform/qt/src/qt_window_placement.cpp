// A floating window's place beside the host program's main window.
#include "platform/qt_window_placement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>

namespace platform {
namespace {

constexpr int kGap = 8;  // between the floating window and the windows beside it

// The first of the windows that r covers, or null.
const QRect* FirstCovered(const QRect& r, const std::vector<QRect>& windows) {
  for (const QRect& window : windows) {
    if (r.intersects(window)) return &window;
  }
  return nullptr;
}

bool OnScreen(const QRect& r, const QRect& screen) { return screen.isEmpty() || screen.contains(r); }

// From start, the first place on screen that covers none of the windows,
// each window in the way moving the place on by next; none when the place
// leaves the screen.
template <typename Next>
std::optional<QPoint> FirstFree(QRect r, const std::vector<QRect>& windows, const QRect& screen, Next next) {
  // Every step passes one window: a free place, if any, comes within as many steps.
  for (std::size_t step = 0; step <= windows.size() && OnScreen(r, screen); ++step) {
    const QRect* covered = FirstCovered(r, windows);
    if (covered == nullptr) return r.topLeft();
    r.moveTopLeft(next(*covered));
  }
  return std::nullopt;
}

// Shows a floating window once the host's main window shows itself. A child
// of the window: it goes with it, and a filter that is gone filters nothing.
class ShowWithHost final : public QObject {
 public:
  ShowWithHost(QWidget& window, QWidget& host, const AskedPlace& asked)
      : QObject(&window), window_(window), asked_(asked) {
    host.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      watched->removeEventFilter(this);
      MoveFloatingWindow(window_, asked_);
      window_.show();
      deleteLater();
    }
    return false;
  }

 private:
  QWidget& window_;
  AskedPlace asked_;
};

// The size window opens with: its own; while it was never sized, its
// layout's size hint.
QSize OpeningSize(const QWidget& window) {
  if (window.isVisible() || window.testAttribute(Qt::WA_Resized)) return window.size();
  return window.sizeHint().expandedTo(window.minimumSize());
}

// What the frame (title bar, borders) adds to the window's size. A window not
// shown yet has no frame: the main window's frame stands in for the one it
// will get, and nothing while there is no main window or it has none yet.
QSize FrameExtent(const QWidget& window, const QWidget* main) {
  const QWidget* framed = window.isVisible() ? &window : main;
  if (framed == nullptr) return {0, 0};
  return framed->frameGeometry().size() - framed->geometry().size();
}

QSize FrameSize(const QWidget& window, const QWidget* main) { return OpeningSize(window) + FrameExtent(window, main); }

// A restore put a window not yet on the screen at its stored place, checked
// against a frame it only estimated. Once the window is on the screen with
// its own frame (shown and exposed: a window manager has framed it by then),
// that frame must lie wholly on a screen; where it does not, asAtFirstStart
// places the window as at a first start. Checked once, as the window first
// comes on the screen after the restore: a place the user gives it later is
// its own. Whether it still lies where the restore put it is not asked: a
// window manager that frames a window shown already shifts its corner. A
// child of the window: a window restored but never shown takes its check
// with it.
class CheckRestoredPlaceOnShow final : public QObject {
 public:
  CheckRestoredPlaceOnShow(QWidget& window, std::function<void(QWidget&)> asAtFirstStart)
      : QObject(&window), window_(window), asAtFirstStart_(std::move(asAtFirstStart)) {
    if (window.isVisible()) {
      WatchExposure();
    } else {
      window.installEventFilter(this);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The show event comes before the window is on the screen; its frame is
    // known once the window is exposed there (the window manager framed it).
    if (watched == &window_ && event->type() == QEvent::Show) {
      window_.removeEventFilter(this);
      WatchExposure();
    } else if (handle_ != nullptr && watched == handle_ && event->type() == QEvent::Expose && handle_->isExposed()) {
      handle_->removeEventFilter(this);
      handle_ = nullptr;
      Check();
    }
    return false;
  }

 private:
  void WatchExposure() {
    handle_ = window_.windowHandle();
    if (handle_ != nullptr) handle_->installEventFilter(this);
  }

  void Check() {
    // Hidden again at once: checked at its next show.
    if (!window_.isVisible()) {
      window_.installEventFilter(this);
      return;
    }
    // A maximised window fills no more than its screen.
    if (!LiesOnAScreen(window_.frameGeometry(), ScreenAreas())) asAtFirstStart_(window_);
    deleteLater();
  }

  QWidget& window_;
  QPointer<QWindow> handle_;
  std::function<void(QWidget&)> asAtFirstStart_;
};

// Where a dialog no one placed opens: Qt centres it over its parent (or the
// screen) as it shows.
struct DialogFirstPlace : QDialog {
  static void Centre(QDialog& dialog) { (dialog.*&DialogFirstPlace::adjustPosition)(dialog.parentWidget()); }
};

// The check of the place a placement just gave window: asAtFirstStart once
// it is on the screen. A window on the screen already was placed by its own
// frame; one shown but not yet exposed (the line list restores its place
// right after it shows) may not have it yet.
void CheckOnShow(QWidget& window, std::function<void(QWidget&)> asAtFirstStart) {
  const QWindow* handle = window.windowHandle();
  if (window.isVisible() && handle != nullptr && handle->isExposed()) return;
  new CheckRestoredPlaceOnShow(window, std::move(asAtFirstStart));
}

}  // namespace

std::vector<QRect> ScreenAreas() {
  std::vector<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas.push_back(screen->availableGeometry());
  return areas;
}

bool LiesOnAScreen(const QRect& frame, const std::vector<QRect>& screens) {
  return std::any_of(screens.begin(), screens.end(), [&frame](const QRect& screen) { return screen.contains(frame); });
}

std::optional<QPoint> StoredPlaceOnScreen(std::optional<QPoint> stored, QSize own, const std::vector<QRect>& screens) {
  if (!stored || !LiesOnAScreen(QRect(*stored, own), screens)) return std::nullopt;
  return stored;
}

std::optional<QPoint> StoredPlaceOnScreen(std::optional<QPoint> stored, const QWidget& window) {
  return StoredPlaceOnScreen(stored, OpeningFrameSize(window), ScreenAreas());
}

QSize OpeningFrameSize(const QWidget& window) { return FrameSize(window, HostMainWindow(&window)); }

bool RestoreStoredPlace(QWidget& window, std::optional<QPoint> stored, std::optional<QSize> size) {
  if (!stored && !size) return false;
  const QPoint firstPlace = window.pos();
  const QSize firstSize = window.size();
  const QSize own = size.value_or(OpeningSize(window)) + FrameExtent(window, HostMainWindow(&window));
  if (!StoredPlaceOnScreen(stored.value_or(firstPlace), own, ScreenAreas())) return false;
  const bool resized = size && *size != firstSize;
  const bool placedBefore = window.testAttribute(Qt::WA_Moved);
  if (resized) window.resize(*size);
  if (stored) window.move(*stored);
  CheckOnShow(window, [firstPlace, firstSize, resized, placedBefore, moved = stored.has_value()](QWidget& shown) {
    if (resized) shown.resize(firstSize);
    if (!moved) return;
    auto* dialog = qobject_cast<QDialog*>(&shown);
    if (dialog != nullptr && !placedBefore) {
      DialogFirstPlace::Centre(*dialog);
    } else {
      shown.move(firstPlace);
    }
  });
  return true;
}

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

QPoint PlaceFloatingWindow(QPoint wanted, QSize own, const WindowNeighbours& around, QRect screen) {
  const QRect& main = around.main;
  if (main.isEmpty()) return wanted;
  std::vector<QRect> taken = around.others;
  taken.push_back(main);
  const QRect asked(wanted, own);
  // Wherever the user put it, on this screen or another.
  if (FirstCovered(asked, taken) == nullptr) return wanted;

  const int top = std::max(main.top(), screen.top());
  const QRect right(QPoint(main.right() + 1 + kGap, top), own);
  const QRect left(QPoint(main.left() - kGap - own.width(), top), own);
  const auto pastRight = [top](const QRect& w) { return QPoint(w.right() + 1 + kGap, top); };
  const auto below = [&right](const QRect& w) { return QPoint(right.left(), w.bottom() + 1 + kGap); };
  const auto pastLeft = [top, own](const QRect& w) { return QPoint(w.left() - kGap - own.width(), top); };
  if (const auto place = FirstFree(right, taken, screen, pastRight)) return *place;
  if (const auto place = FirstFree(right, taken, screen, below)) return *place;
  if (const auto place = FirstFree(left, taken, screen, pastLeft)) return *place;

  // No room beside the main window: over its working area, below its bars
  // (the places tried stay below them), clear of the other windows.
  const std::vector<QRect>& kept = around.others;
  const int belowBars = around.mainBars.isEmpty() ? top : std::max(around.mainBars.bottom() + 1 + kGap, top);
  const int rightEdge = (screen.isEmpty() ? main.right() : screen.right()) + 1 - own.width();
  const auto pastLeftBelowBars = [belowBars, own](const QRect& w) {
    return QPoint(w.left() - kGap - own.width(), belowBars);
  };
  if (const auto place = FirstFree(QRect(QPoint(rightEdge, belowBars), own), kept, screen, pastLeftBelowBars)) {
    return *place;
  }
  return PlaceClearOfMainWindow(wanted, own, main, screen);
}

void MoveFloatingWindow(QWidget& window, const AskedPlace& asked, QRect mainBars) {
  const QWidget* main = HostMainWindow(&window);
  WindowNeighbours around;
  if (main != nullptr) around.main = main->frameGeometry();
  around.mainBars = mainBars;
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other == &window || other == main || !other->isVisible()) continue;
    // Dialogs and menus come and go; the windows that stay are kept free.
    const Qt::WindowType type = other->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || qobject_cast<const QDialog*>(other)) {
      continue;
    }
    around.others.push_back(other->frameGeometry());
  }
  const QScreen* screen = main != nullptr ? main->screen() : QGuiApplication::primaryScreen();
  const QSize own = FrameSize(window, main);
  const std::optional<QPoint> stored = StoredPlaceOnScreen(asked.stored, own, ScreenAreas());
  const QPoint place =
      PlaceFloatingWindow(stored.value_or(asked.firstStart), own, around, screen != nullptr ? screen->availableGeometry() : QRect());
  window.move(place);
  if (stored && place == *stored) {
    CheckOnShow(window, [firstStart = asked.firstStart, mainBars](QWidget& shown) {
      MoveFloatingWindow(shown, {std::nullopt, firstStart}, mainBars);
    });
  }
}

QRect MainWindowBars(const QWidget* main) {
  if (main == nullptr) return {};
  const QRect frame = main->frameGeometry();
  const auto* window = qobject_cast<const QMainWindow*>(main);
  const QWidget* central = window != nullptr ? window->centralWidget() : nullptr;
  if (central == nullptr || !central->isVisible()) return frame;
  const int top = central->mapToGlobal(QPoint(0, 0)).y();
  return QRect(frame.topLeft(), QPoint(frame.right(), top - 1));
}

void MoveFloatingWindow(QWidget& window, const AskedPlace& asked) {
  MoveFloatingWindow(window, asked, MainWindowBars(HostMainWindow(&window)));
}

void ShowFloatingWindow(QWidget& window, const AskedPlace& asked) {
  QWidget* host = HostMainWindow(&window);
  if (host != nullptr && !host->isVisible()) {
    new ShowWithHost(window, *host, asked);
    return;
  }
  MoveFloatingWindow(window, asked);
  window.show();
}

}  // namespace platform
