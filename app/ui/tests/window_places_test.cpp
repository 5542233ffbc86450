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
// it was stored; with its inside (the window without the frame) a pixel
// past that corner it would stick out, and opens as at a first start, on
// the screen. A window that restores its place before it shows knows its
// own frame only from the main window's (none before that one has one):
// between the two corners it may keep a place whose frame reaches over the
// edge by the frame's width.
TEST_F(WindowPlacesTest, AStoredPlaceIsUsedUpToTheScreensEdgeAndNotAPixelPast) {
  const auto cornerOf = [](QSize size) {
    return QPoint(kScreen.right() + 1 - size.width(), kScreen.bottom() + 1 - size.height());
  };
  for (const auto& [window, opening] : Openings()) {
    SCOPED_TRACE(window);
    StorePlace(window, QPoint(40, 60));
    QWidget* shown = opening.open();
    ASSERT_NE(shown, nullptr);
    QApplication::processEvents();
    const QPoint frameCorner = cornerOf(shown->frameGeometry().size());
    const QPoint insideCorner = cornerOf(shown->geometry().size());
    opening.close(shown);
    struct Case {
      QPoint stored;
      bool kept;
    } const cases[] = {
        {frameCorner, true}, {insideCorner + QPoint(1, 0), false}, {insideCorner + QPoint(0, 1), false}};
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.stored.x() << "," << c.stored.y());
      StorePlace(window, c.stored);
      shown = opening.open();
      ASSERT_NE(shown, nullptr);
      QApplication::processEvents();
      EXPECT_EQ(shown->pos() == c.stored, c.kept);
      EXPECT_TRUE(kScreen.contains(shown->frameGeometry()));
      opening.close(shown);
    }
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
