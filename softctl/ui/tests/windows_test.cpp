// The controller's windows on the offscreen platform: created at start-up with
// their components, changed only on the application's thread in the order
// the changes were made, placed and stored through the registry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>
#include <thread>

#include "base/axis_setup.h"
#include "base/controller_params.h"
#include "softctl/tests/controller_fixture.h"
#include "softctl/ui/info_form.h"
#include "io/status_window.h"
#include "platform/qt_window_placement.h"
#include "platform/registry.h"
#include "steps/step_queue.h"
#include "softctl/ui/window_position.h"
#include "softctl/ui/windowed_display.h"

namespace {

using tvlink::WindowCoordinate;

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "softctl_ui_tests";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);
}

// Runs the application's queued events until done holds; generous, since
// the machine is shared.
template <typename Done>
bool ProcessEventsUntil(Done done) {
  QDeadlineTimer deadline(30000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

class WindowsTest : public tvlink_test::ControllerTest {
 protected:
  void SetUp() override {
    EnsureApplication();
    ControllerTest::SetUp();
    platform::SetRegistry(&registry_);
    tvlink::set_controller_display(&windows_);
  }
  void TearDown() override {
    ControllerTest::TearDown();
    platform::SetRegistry(nullptr);
  }

  // The cycle runs on its own thread, as in the library; then the window
  // changes it handed over are made.
  void CycleOnOtherThread(int32_t ms) {
    std::thread([this, ms] { Cycle(ms); }).join();
    QCoreApplication::processEvents();
  }
  QListWidget& List() const { return *windows_.log_form()->list(); }
  QString ListLine(int row) const { return List().item(row)->text(); }
  QString Label(const char* name) const { return windows_.info_form()->findChild<QLabel*>(name)->text(); }
  bool BoxTicked(int box) const {
    return windows_.info_form()->findChild<QCheckBox*>(QString("CheckBox%1").arg(box))->isChecked();
  }
  bool Shown(const char* name) const { return !windows_.info_form()->findChild<QWidget*>(name)->isHidden(); }

  torvik_test::TempFolder registry_folder_{"tvlink-windows-registry"};
  platform::RegistryStore registry_{registry_folder_.path().string()};
  tvlink::WindowedDisplay windows_;
};

TEST_F(WindowsTest, StartupMakesBothWindowsAndShutdownFreesThem) {
  Open();
  ASSERT_TRUE(windows_.windowed());
  ASSERT_NE(windows_.log_form(), nullptr);
  ASSERT_NE(windows_.info_form(), nullptr);
  EXPECT_EQ(windows_.log_form()->objectName(), "TMainform");
  EXPECT_EQ(List().objectName(), "List");
  ASSERT_EQ(List().count(), 4);
  EXPECT_EQ(ListLine(0), "Korvane-Control");
  EXPECT_EQ(ListLine(1), "Version 1.60/40L");
  EXPECT_EQ(ListLine(2), " ");
  EXPECT_EQ(windows_.info_form()->objectName(), "Tinfo");
  EXPECT_EQ(Label("Label4"), "Version 1.60/40L");
  EXPECT_EQ(Label("Label8"), "T/R");
  EXPECT_EQ(windows_.info_form()->pos(), QPoint(1, 1));
  EXPECT_TRUE(windows_.info_form()->isVisible());
  EXPECT_FALSE(windows_.log_form()->isVisible()) << "PR is 0";
  EXPECT_TRUE(windows_.log_form()->windowState() & Qt::WindowMinimized);

  Close();
  EXPECT_EQ(windows_.log_form(), nullptr);
  EXPECT_EQ(windows_.info_form(), nullptr);
}

// The program ends when its own last window closes, while the controller's
// windows are still open.
TEST_F(WindowsTest, ClosingTheProgramsLastWindowEndsTheApplicationBesideThem) {
  Open();
  QWidget main_window;
  main_window.show();
  QTimer::singleShot(0, &main_window, &QWidget::close);
  QTimer::singleShot(30000, [] { QCoreApplication::exit(1); });
  EXPECT_EQ(QApplication::exec(), 0);
  Close();
}

TEST_F(WindowsTest, HeightAndBoxesFollowBitZeroOfRes21) {
  const struct {
    int32_t res21;
    int height;
    bool boxes;
  } cases[] = {{0, 484, false}, {1, 524, true}, {2, 484, false}, {3, 524, true}};
  for (const auto& c : cases) {
    tvlink::set_param(tvlink::Param::RES21, c.res21);
    Open();
    EXPECT_EQ(windows_.info_form()->height(), c.height) << c.res21;
    EXPECT_EQ(Shown("CheckBox1"), c.boxes) << c.res21;
    EXPECT_EQ(Shown("CheckBox24"), c.boxes) << c.res21;
    EXPECT_FALSE(Shown("Pos4")) << "RES12 is 0";
    Close();
  }
}

TEST_F(WindowsTest, FourthAxisAndPhasePatternMode) {
  tvlink::set_param(tvlink::Param::RES12, 1);
  tvlink::set_param(tvlink::Param::RES16, 1);
  Open();
  for (const char* name : {"Label13", "Pos4", "Label19", "RPos4"}) EXPECT_TRUE(Shown(name)) << name;
  EXPECT_EQ(Label("Label8"), "PHS");
}

TEST_F(WindowsTest, ParameterPrShowsTheLogWindowWhichEndsTheStartupMinimised) {
  tvlink::set_param(tvlink::Param::PR, 1);
  Open();
  EXPECT_TRUE(windows_.log_form()->isVisible());
  EXPECT_TRUE(windows_.log_form()->isMinimized());
  EXPECT_EQ(List().currentRow(), -1);
}

TEST_F(WindowsTest, LinesFromAnotherThreadArriveInOrderOnTheApplicationThread) {
  Open();
  const int at_start = List().count();
  constexpr int kLines = 3000;
  std::thread cycle_thread([] {
    for (int i = 0; i < kLines; ++i) {
      if (i % 2 == 0) {
        tvlink::log_line("line " + std::to_string(i));
      } else {
        tvlink::log_reply("line " + std::to_string(i));
      }
    }
  });
  cycle_thread.join();
  // Nothing has reached the list from the other thread itself.
  EXPECT_EQ(List().count(), at_start);
  ASSERT_TRUE(ProcessEventsUntil([&] { return List().count() == at_start + kLines; }));
  for (int i = 0; i < kLines; ++i) {
    const std::string expected = (i % 2 == 0 ? "line " : "    line ") + std::to_string(i);
    ASSERT_EQ(ListLine(at_start + i).toStdString(), expected) << i;
  }
}

TEST(LogFormTest, KeepsTheNewestTenThousandLines) {
  EnsureApplication();
  tvlink::TMainform form;
  for (int i = 0; i <= tvlink::TMainform::kMaxLines; ++i) form.append_line(std::to_string(i));
  ASSERT_EQ(form.list()->count(), 10000);
  EXPECT_EQ(form.list()->item(0)->text(), "1");
  EXPECT_EQ(form.list()->item(9999)->text(), "10000");
}

TEST(LogFormTest, ShowsWindows1252Text) {
  EnsureApplication();
  tvlink::TMainform form;
  form.append_line("Endschalter \xDC" "berfahren \x80");
  EXPECT_EQ(form.list()->item(0)->text(), QString::fromUtf8("Endschalter Überfahren €"));
}

// The fixed labels speak the host's language: German when the host declares
// German as the default locale, English otherwise, and they follow a
// LanguageChange that the host sends after switching.
TEST(InfoFormTest, TheFixedLabelsFollowTheHostsLanguage) {
  EnsureApplication();
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German));
  tvlink::Tinfo form;
  const auto text = [&form](const char* name) { return form.findChild<QLabel*>(name)->text(); };
  EXPECT_EQ(text("Label2"), "Echtzeit-CNC-Kern");
  EXPECT_EQ(text("Label3"), "Treiber:");
  QLocale::setDefault(QLocale(QLocale::English));
  QEvent change(QEvent::LanguageChange);
  QApplication::sendEvent(&form, &change);
  EXPECT_EQ(text("Label2"), "Real-time CNC kernel");
  EXPECT_EQ(text("Label1"), "Software axis controller");
  EXPECT_EQ(text("Label3"), "Driver:");
  EXPECT_EQ(text("Label5"), "Position absolute and relative");
  QLocale::setDefault(before);
}

// The cycle runs on its own thread here, as in the library.
TEST_F(WindowsTest, PositionLabelsChangeOnlyForChangedAxes) {
  Open();
  module_.set_time_ms(40000000);
  CycleOnOtherThread(0);
  tvlink::set_axis_position(0, 12345);
  tvlink::relative_display_offsets_units()[0] = 2000;
  CycleOnOtherThread(20);
  EXPECT_EQ(Label("PosX"), "12.345");
  EXPECT_EQ(Label("RPosX"), "10.345");
  // Rewritten, a zero would read " 0.000".
  for (const char* untouched : {"PosY", "RPosY", "PosZ", "RPosZ", "Pos4", "RPos4"}) {
    EXPECT_EQ(Label(untouched), "0.000") << untouched;
  }
  tvlink::relative_display_offsets_units()[0] = 0;
}

TEST_F(WindowsTest, SignalBoxesFollowTheirSignals) {
  tvlink::set_param(tvlink::Param::RES21, 1);
  Open();
  AssignInput(235, 0);
  SetInput(235, true);
  std::thread([this] { Cycle(); }).join();
  ASSERT_TRUE(ProcessEventsUntil([&] { return BoxTicked(1); }));
  EXPECT_TRUE(BoxTicked(22)) << "output 255, the running signal";
  EXPECT_FALSE(BoxTicked(2));
  SetInput(235, false);
  std::thread([this] { Cycle(); }).join();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !BoxTicked(1); }));
  EXPECT_TRUE(BoxTicked(22));
}

TEST_F(WindowsTest, OpensAtTheValidStoredPlaceAndStoresWhereItWas) {
  ASSERT_TRUE(tvlink::store_window_position(WindowCoordinate::kLeft, 2500));
  ASSERT_TRUE(tvlink::store_window_position(WindowCoordinate::kTop, 100));
  Open();
  EXPECT_EQ(windows_.info_form()->pos(), QPoint(1, 100));
  windows_.info_form()->move(40, 50);
  Close();
  EXPECT_EQ(tvlink::load_window_position(WindowCoordinate::kLeft), 40);
  EXPECT_EQ(tvlink::load_window_position(WindowCoordinate::kTop), 50);
}

// The labels show what the position is in length units now: a resolution
// set after the position (as the host's set-up does) changes the labels of
// an axis that stands still.
TEST_F(WindowsTest, PositionLabelsFollowANewResolution) {
  Open();
  module_.set_time_ms(40000000);
  CycleOnOtherThread(0);
  tvlink::set_axis_position(1, 3067);
  CycleOnOtherThread(20);
  EXPECT_EQ(Label("PosY"), " 3.067");
  tvlink::AxisSetup& y = tvlink::axis_setup(1);
  y.resolution_numerator = 200;
  tvlink::reduce_fraction(y.resolution_numerator, y.resolution_denominator, &y.reduced_numerator,
                          &y.reduced_denominator);
  tvlink::derive_resolution(1);
  const std::string expected = tvlink::format_position_label(tvlink::steps_to_units(3067, 1) * 0.001);
  ASSERT_NE(expected, " 3.067");
  CycleOnOtherThread(20);
  EXPECT_EQ(Label("PosY").toStdString(), expected);
  EXPECT_EQ(Label("RPosY").toStdString(), expected);
  tvlink::reset_axis_setups();
}

// The status window opens beside the host's main window, never over its
// menu in the same corner; a stored place clear of the main window is kept.
TEST_F(WindowsTest, OpensBesideTheMainWindowAndKeepsAStoredPlaceClearOfIt) {
  QMainWindow main_window;
  main_window.setGeometry(0, 0, 300, 200);
  main_window.show();
  const QRect main = main_window.frameGeometry();
  Open();
  const QRect opened = windows_.info_form()->frameGeometry();
  EXPECT_FALSE(opened.intersects(main)) << opened.x() << "," << opened.y();
  EXPECT_GT(opened.left(), main.right());
  Close();

  ASSERT_TRUE(tvlink::store_window_position(WindowCoordinate::kLeft, main.right() + 100));
  ASSERT_TRUE(tvlink::store_window_position(WindowCoordinate::kTop, 40));
  Open();
  EXPECT_EQ(windows_.info_form()->pos(), QPoint(main.right() + 100, 40));
  QCoreApplication::processEvents();
  tvlink::set_param(tvlink::Param::RES21, 1);
  windows_.set_status_height(524);
  QCoreApplication::processEvents();
  EXPECT_EQ(windows_.info_form()->pos(), QPoint(main.right() + 100, 40)) << "it stays where it was put";
  Close();
}

// A place stored by a session on a larger screen, or on a second screen that
// is gone, where the window would not lie wholly on this screen: the window
// opens as at a first start, on the screen.
TEST_F(WindowsTest, AStoredPlaceOffTheScreenIsPassedOver) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const QPoint stored : {QPoint(screen.right() - 100, screen.top()), QPoint(screen.left(), screen.bottom() - 100),
                              QPoint(std::min(screen.right() + 300, 2000), screen.top() + 10)}) {
    SCOPED_TRACE(testing::Message() << stored.x() << "," << stored.y());
    ASSERT_TRUE(tvlink::store_window_position(WindowCoordinate::kLeft, stored.x()));
    ASSERT_TRUE(tvlink::store_window_position(WindowCoordinate::kTop, stored.y()));
    Open();
    QCoreApplication::processEvents();
    const QRect opened = windows_.info_form()->frameGeometry();
    EXPECT_TRUE(screen.contains(opened)) << opened.x() << "," << opened.y();
    Close();
  }
}

// Without a main window shown the status window knows its frame only once it
// shows: every stored corner from the frame's (where the whole frame lies
// on the screen) to the inside's (the window without the frame) and a pixel
// past is tried. The window keeps its place where its own frame lies on the
// screen there; elsewhere it opens as at a first start, where a place far
// off the screen puts it.
TEST_F(WindowsTest, AStoredPlaceIsKeptOnlyWhereItsOwnFrameLiesOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const auto open_at = [this](QPoint stored) {
    EXPECT_TRUE(tvlink::store_window_position(WindowCoordinate::kLeft, stored.x()));
    EXPECT_TRUE(tvlink::store_window_position(WindowCoordinate::kTop, stored.y()));
    Open();
    QCoreApplication::processEvents();
    return windows_.info_form();
  };
  const QWidget* form = open_at(QPoint(screen.right() + 2000, screen.bottom() + 2000));
  const QPoint first_start = form->pos();
  const QSize frame = form->frameGeometry().size();
  const QSize inside = form->geometry().size();
  Close();
  // The offscreen platform frames a window with two pixels each side.
  ASSERT_GT(frame.width(), inside.width()) << "a frame to step across";
  ASSERT_GT(frame.height(), inside.height()) << "a frame to step across";
  const auto corner_of = [&screen](QSize size) {
    return QPoint(screen.right() + 1 - size.width(), screen.bottom() + 1 - size.height());
  };
  const QPoint frame_corner = corner_of(frame);
  const QPoint inside_corner = corner_of(inside);
  std::vector<QPoint> corners;
  for (int x = frame_corner.x(); x <= inside_corner.x() + 1; ++x) corners.emplace_back(x, frame_corner.y());
  for (int y = frame_corner.y() + 1; y <= inside_corner.y() + 1; ++y) corners.emplace_back(frame_corner.x(), y);
  for (int step = 1; frame_corner.x() + step <= inside_corner.x() + 1; ++step) {
    corners.push_back(frame_corner + QPoint(step, step));
  }
  for (const QPoint stored : corners) {
    SCOPED_TRACE(testing::Message() << stored.x() << "," << stored.y());
    form = open_at(stored);
    EXPECT_EQ(form->pos(), screen.contains(QRect(stored, frame)) ? stored : first_start);
    const QRect opened = form->frameGeometry();
    EXPECT_TRUE(screen.contains(opened)) << opened.x() << "," << opened.y();
    Close();
  }
}

// A main window that leaves the screen no room beside it (the default run's
// 1180 x 720 on 1280 x 800): the status window opens over its working area,
// clear of its menu and tool bar and of another window shown there first
// (the host's position window). The host opens the link before it shows its
// main window: the status window shows with it, placed then.
TEST_F(WindowsTest, WithoutRoomBesideTheMainWindowItOpensBelowItsBars) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QMainWindow main_window;
  main_window.menuBar()->addMenu("Datei");
  main_window.addToolBar("Werkzeuge")->addAction("Werkzeug");
  main_window.setCentralWidget(new QWidget);
  main_window.setGeometry(screen.left(), screen.top(), screen.width() - 100, screen.height() - 80);
  Open();
  EXPECT_FALSE(windows_.info_form()->isVisible()) << "before the main window";
  main_window.show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(windows_.info_form()->isVisible());
  const QRect bars = platform::MainWindowBars(&main_window);
  ASSERT_GT(bars.height(), 0);
  ASSERT_LT(bars.bottom(), main_window.frameGeometry().bottom());
  QWidget position_window(nullptr, Qt::Window);
  for (const bool positionWindowFirst : {false, true}) {
    SCOPED_TRACE(positionWindowFirst ? "after the position window" : "alone");
    if (positionWindowFirst) {
      Close();
      position_window.setGeometry(screen.right() + 1 - 234, bars.bottom() + 9, 234, 353);
      position_window.show();
      Open();
    }
    const QRect opened = windows_.info_form()->frameGeometry();
    EXPECT_TRUE(screen.contains(opened)) << opened.x() << "," << opened.y();
    EXPECT_FALSE(opened.intersects(bars)) << opened.x() << "," << opened.y();
    if (positionWindowFirst) {
      EXPECT_FALSE(opened.intersects(position_window.frameGeometry()));
    }
  }
  Close();
}

}  // namespace
