// Every window that restores a stored place opens wholly on the screen it
// opens on. The program runs on one screen of 1280 x 800 here (the offscreen
// platform with a screen of that size); the places stored by a session on
// 1600 x 1000, or on a second screen that is gone now, are passed over and
// the window opens as at a first start, while a place that fits is kept.
// The windows are the ones whose places the settings table names (a
// "...Left" beside a "...Top").
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <unistd.h>

#include "core/params/registry_settings.h"
#include "main_window_fixture.h"
#include "platform/qt_window_placement.h"
#include "ui/job/job_progress_dialog.h"
#include "ui/modes/manual_panel.h"
#include "ui/windows/file_list.h"
#include "ui/windows/floating_windows.h"
#include "ui/windows/position_window.h"
#include "ui/windows/stopwatch_window.h"

namespace {

// The one screen of the offscreen platform, set before the application is
// made (App() of the fixture), whatever platform the environment names.
class TScreenOf1280x800 {
 public:
  TScreenOf1280x800()
      : path_(std::filesystem::temp_directory_path() / ("torvik-screen-" + std::to_string(getpid()) + ".json")) {
    std::ofstream(path_) << R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1280, "height": 800,)"
                         << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path_.string()).c_str());
  }
  ~TScreenOf1280x800() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

 private:
  std::filesystem::path path_;
};
const TScreenOf1280x800 gScreen;

constexpr QRect kScreen(0, 0, 1280, 800);

struct TWindowOpening;

class WindowPlacesTest : public MainWindowTest {
 protected:
  void TearDown() override {
    CloseFloatingWindows();
    QApplication::processEvents();
    MainWindowTest::TearDown();
  }
  void StorePlace(const std::string& window, QPoint place) {
    SetRegDword(window + "Left", static_cast<uint32_t>(place.x()));
    SetRegDword(window + "Top", static_cast<uint32_t>(place.y()));
  }
  std::map<std::string, TWindowOpening> Openings();
};

// How each window with a stored place opens, as the program opens it; each
// gives the window shown, and its close ends it (its place stored again).
struct TWindowOpening {
  std::function<QWidget*()> open;
  std::function<void(QWidget*)> close;
};

std::map<std::string, TWindowOpening> WindowPlacesTest::Openings() {
  const auto remove = [](QWidget* window) { delete window; };
  return {
      {"Main",
       {[this]() -> QWidget* {
          Window().ShowAtStart();
          return &Window();
        },
        [this](QWidget*) { window_.reset(); }}},
      {"Manual",
       {[]() -> QWidget* {
          auto* panel = new TManuellPanel(nullptr);
          panel->show();
          return panel;
        },
        remove}},
      {"Job",
       {[]() -> QWidget* {
          auto* dialog = new TPlottenPanel;
          dialog->show();
          return dialog;
        },
        remove}},
      {"FileList",
       {[]() -> QWidget* {
          ShowFileList();
          return FileListWindow();
        },
        [](QWidget*) { CloseFileList(); }}},
      {"StopWatch",
       {[]() -> QWidget* {
          ShowStopwatch();
          return StopwatchWindow();
        },
        [](QWidget*) { CloseStopwatch(); }}},
      {"PosInfo",
       {[]() -> QWidget* {
          ShowPositionWindow();
          return PositionWindow();
        },
        [](QWidget*) { ClosePositionWindow(); }}},
  };
}

// The windows the settings table stores a place of: each "<name>Left" with
// its "<name>Top".
std::vector<std::string> WindowsWithStoredPlaces() {
  std::vector<std::string> names;
  for (int32_t number = 0; number < 1000; ++number) {
    const char* name = SettingName(number);
    if (name == nullptr) continue;
    const std::string text = name;
    if (text.size() > 4 && text.ends_with("Left")) names.push_back(text.substr(0, text.size() - 4));
  }
  return names;
}

TEST_F(WindowPlacesTest, EveryWindowWithAStoredPlaceHasItsOpeningHere) {
  ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), kScreen) << "the screen of the test";
  const std::vector<std::string> stored = WindowsWithStoredPlaces();
  const auto openings = Openings();
  EXPECT_EQ(stored.size(), openings.size());
  for (const std::string& window : stored) EXPECT_TRUE(openings.contains(window)) << window;
}

// A place that fits is where the window opens: the stored place is read.
TEST_F(WindowPlacesTest, AStoredPlaceOnTheScreenIsKept) {
  for (const auto& [window, opening] : Openings()) {
    SCOPED_TRACE(window);
    StorePlace(window, QPoint(40, 60));
    QWidget* shown = opening.open();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->pos(), QPoint(40, 60));
    opening.close(shown);
  }
}

// With its whole frame at the screen's lower right corner a window is where
// it was stored; with its frame a pixel past that corner, it would stick
// out, and opens as at a first start, on the screen, at the place a stored
// place far off the screen gives it. A window that restores its place before
// it shows knows its own frame only from the main window's (none before that
// one has one, as here): every corner from the frame's to the inside's (the
// window without the frame) and a pixel past is tried, and the window shown
// is judged by its own frame.
TEST_F(WindowPlacesTest, AStoredPlaceIsUsedUpToTheScreensEdgeAndNotAPixelPast) {
  const auto cornerOf = [](QSize size) {
    return QPoint(kScreen.right() + 1 - size.width(), kScreen.bottom() + 1 - size.height());
  };
  for (const auto& [window, opening] : Openings()) {
    SCOPED_TRACE(window);
    StorePlace(window, QPoint(5000, 5000));
    QWidget* shown = opening.open();
    ASSERT_NE(shown, nullptr);
    QApplication::processEvents();
    const QPoint firstStart = shown->pos();
    const QSize frame = shown->frameGeometry().size();
    const QSize inside = shown->geometry().size();
    opening.close(shown);
    // The offscreen platform frames a window with two pixels each side.
    ASSERT_GT(frame.width(), inside.width()) << "a frame to step across";
    ASSERT_GT(frame.height(), inside.height()) << "a frame to step across";
    const QPoint frameCorner = cornerOf(frame);
    const QPoint insideCorner = cornerOf(inside);
    std::vector<QPoint> corners;
    for (int x = frameCorner.x(); x <= insideCorner.x() + 1; ++x) corners.emplace_back(x, frameCorner.y());
    for (int y = frameCorner.y() + 1; y <= insideCorner.y() + 1; ++y) corners.emplace_back(frameCorner.x(), y);
    for (int step = 1; frameCorner.x() + step <= insideCorner.x() + 1; ++step) corners.push_back(frameCorner + QPoint(step, step));
    for (const QPoint stored : corners) {
      SCOPED_TRACE(testing::Message() << stored.x() << "," << stored.y());
      const bool fits = kScreen.contains(QRect(stored, frame));
      StorePlace(window, stored);
      shown = opening.open();
      ASSERT_NE(shown, nullptr);
      QApplication::processEvents();
      EXPECT_EQ(shown->pos(), fits ? stored : firstStart);
      EXPECT_TRUE(kScreen.contains(shown->frameGeometry()))
          << shown->frameGeometry().x() << "," << shown->frameGeometry().y();
      opening.close(shown);
    }
  }
}

// The main window keeps its size with its place: a stored size whose inside
// fits the screen but whose frame does not is passed over as a whole, and the
// window opens at its first start's size and place.
TEST_F(WindowPlacesTest, AStoredMainWindowSizeWhoseFrameSticksOutIsPassedOver) {
  const TWindowOpening opening = Openings().at("Main");
  QWidget* shown = opening.open();
  QApplication::processEvents();
  const QRect firstStart = shown->frameGeometry();
  const QSize frameExtent = firstStart.size() - shown->geometry().size();
  opening.close(shown);
  ASSERT_GT(frameExtent.width(), 0) << "a frame to step across";
  struct Case {
    QSize size;
    bool kept;
  } const cases[] = {
      {kScreen.size() - frameExtent, true},
      {kScreen.size() - frameExtent + QSize(1, 0), false},
      {kScreen.size() - frameExtent + QSize(0, 1), false},
      {kScreen.size(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width() << " x " << c.size.height());
    StorePlace("Main", QPoint(0, 0));
    SetRegDword("MainWidth", static_cast<uint32_t>(c.size.width()));
    SetRegDword("MainHeight", static_cast<uint32_t>(c.size.height()));
    shown = opening.open();
    QApplication::processEvents();
    EXPECT_EQ(shown->size() == c.size, c.kept);
    EXPECT_TRUE(kScreen.contains(shown->frameGeometry()));
    if (!c.kept) {
      EXPECT_EQ(shown->frameGeometry(), firstStart);
    }
    opening.close(shown);
  }
}

// Only the restore is checked: a window the user moves once it shows stays
// where it is put, over the edge too, shown and hidden again; a window hidden
// before its check is checked when it shows again.
TEST_F(WindowPlacesTest, OnlyTheRestoreIsCheckedNotWhereTheUserPutsTheWindowLater) {
  for (const auto& [window, opening] : Openings()) {
    SCOPED_TRACE(window);
    StorePlace(window, QPoint(5000, 5000));
    QWidget* shown = opening.open();
    QApplication::processEvents();
    const QPoint firstStart = shown->pos();
    const QPoint overTheEdge(kScreen.right() + 1 - shown->width(), kScreen.bottom() + 1 - shown->height());
    opening.close(shown);

    StorePlace(window, QPoint(40, 60));
    shown = opening.open();
    QApplication::processEvents();
    ASSERT_EQ(shown->pos(), QPoint(40, 60));
    shown->move(overTheEdge);
    QApplication::processEvents();
    for (int again = 0; again < 2; ++again) {
      shown->hide();
      QApplication::processEvents();
      shown->show();
      QApplication::processEvents();
      EXPECT_EQ(shown->pos(), overTheEdge) << "shown again";
    }
    opening.close(shown);

    StorePlace(window, overTheEdge);
    shown = opening.open();
    shown->hide();
    QApplication::processEvents();
    shown->show();
    QApplication::processEvents();
    EXPECT_EQ(shown->pos(), firstStart) << "checked when shown again";
    EXPECT_TRUE(kScreen.contains(shown->frameGeometry()));
    opening.close(shown);
  }
}

// A window restored but never shown takes its check with it: its place
// (where the restore put it, the frame unseen) stays stored for the next
// session to check.
TEST_F(WindowPlacesTest, AWindowRestoredButNeverShownLeavesItsStoredPlace) {
  const std::map<std::string, std::function<QWidget*()>> made = {
      {"Manual", [] { return new TManuellPanel(nullptr); }},
      {"Job", [] { return new TPlottenPanel; }},
  };
  for (const auto& [window, make] : made) {
    SCOPED_TRACE(window);
    QWidget* unseen = make();
    const QPoint insideCorner(kScreen.right() + 1 - unseen->width(), kScreen.bottom() + 1 - unseen->height());
    delete unseen;
    StorePlace(window, insideCorner);
    unseen = make();
    EXPECT_EQ(unseen->pos(), insideCorner);
    QApplication::processEvents();
    delete unseen;
    QApplication::processEvents();
    EXPECT_EQ(RegDword(window + "Left"), static_cast<uint32_t>(insideCorner.x()));
    EXPECT_EQ(RegDword(window + "Top"), static_cast<uint32_t>(insideCorner.y()));
  }
}

// The places of a session on 1600 x 1000 (the main window as large as that
// screen, every other window near its lower right corner) and of a second
// screen right of this one that is gone: every window lies wholly on the
// 1280 x 800 screen.
TEST_F(WindowPlacesTest, AStoredPlaceOffTheScreenIsPassedOver) {
  struct Case {
    const char* name;
    QPoint place;
  } const cases[] = {
      {"a session on 1600 x 1000", {1366, 700}},
      {"the status window's place of that session", {1188, 492}},
      {"a second screen that is gone", {1900, 100}},
      {"half off the left edge", {-20, 300}},
  };
  for (const Case& c : cases) {
    for (const auto& [window, opening] : Openings()) {
      SCOPED_TRACE(std::string(c.name) + ": " + window);
      StorePlace(window, c.place);
      if (window == "Main") {
        SetRegDword("MainWidth", 1600);
        SetRegDword("MainHeight", 1000);
      }
      QWidget* shown = opening.open();
      ASSERT_NE(shown, nullptr);
      QApplication::processEvents();
      const QRect frame = shown->frameGeometry();
      EXPECT_TRUE(kScreen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << " x "
                                           << frame.height();
      opening.close(shown);
    }
  }
}

}  // namespace
