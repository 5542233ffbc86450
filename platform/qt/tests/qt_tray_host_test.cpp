// Tests of the Qt tray host in a QApplication (offscreen): the icon with its
// tip and its clicks, the picture box closed by its timer, and calls from
// another thread, which run on the application's thread.
#include "platform/qt_tray_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace platform {
namespace {

class QtTrayHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Headless also when run by hand.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qt_tray_host_test";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
  }
};

TEST_F(QtTrayHostTest, TheIconShowsWithItsTipCut) {
  QtTrayHost host;
  NotifyIconData data{host.CreateHiddenWindow("BV_trayIconWndProc"), 1, 7, kTrayCallbackMessage, "ICO_NUVIX",
                      std::string(80, 't')};
  ASSERT_TRUE(host.NotifyIcon(kNimAdd, data));
  ASSERT_NE(host.SystemTrayIcon(), nullptr);
  EXPECT_EQ(host.SystemTrayIcon()->toolTip(), QString(63, 't'));
  EXPECT_FALSE(host.SystemTrayIcon()->icon().isNull());
  // A click on the icon becomes the shell's message to the icon's window.
  emit host.SystemTrayIcon()->activated(QSystemTrayIcon::Context);
  const std::optional<WindowMessage> message = host.TakeMessage(data.window);
  ASSERT_TRUE(message);
  EXPECT_EQ(*message, (WindowMessage{data.window, kTrayCallbackMessage, 1, kWmRButtonDown}));
  EXPECT_FALSE(host.TakeMessage(data.window));
  EXPECT_TRUE(host.NotifyIcon(kNimDelete, data));
  EXPECT_EQ(host.SystemTrayIcon(), nullptr);
}

TEST_F(QtTrayHostTest, APictureBoxClosesByItsTimerAlsoFromAnotherThread) {
  QtTrayHost host;
  const PictureBox box{"IDD_ABOUT", "Vemrel Real-time Driver 8", "BMP_INTRO", 50, true};
  EXPECT_EQ(host.ShowPictureBox(box), 1);
  std::atomic<int32_t> result{0};
  std::thread other([&] { result = host.ShowPictureBox(box); });
  // The other thread's box runs on this one, which serves it while waiting.
  while (result == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  other.join();
  EXPECT_EQ(result, 1);
}

// A program that ends with the driver still open takes the icon away after
// its application has gone: the calls fail instead of touching it. Ends the
// process with 0 when they do.
[[noreturn]] void UseTheHostAfterTheApplicationHasGone() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  auto host = std::make_unique<QtTrayHost>();
  const NotifyIconData data{host->CreateHiddenWindow("BV_trayIconWndProc"), 1, 7, kTrayCallbackMessage, "ICO_NUVIX",
                            "tip"};
  {
    int argc = 1;
    char name[] = "qt_tray_host_test";
    char* argv[] = {name, nullptr};
    const QApplication application(argc, argv);
    if (!host->NotifyIcon(kNimAdd, data)) std::_Exit(2);
  }
  if (host->NotifyIcon(kNimDelete, data)) std::_Exit(3);
  if (host->TrackPopupMenu({{"About", 1}}, data.window) != 0) std::_Exit(4);
  host.reset();
  std::_Exit(0);
}

// A driver closed from its tray thread after the program's event loop has
// ended (the application not yet gone) takes the icon away: the call fails
// instead of waiting for a loop that never runs again. Ends the process with
// 0 when it does, with 5 when the call still waits after ten seconds.
[[noreturn]] void UseTheHostAfterTheEventLoopHasEnded() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "qt_tray_host_test";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  QtTrayHost host;
  const NotifyIconData data{host.CreateHiddenWindow("BV_trayIconWndProc"), 1, 7, kTrayCallbackMessage, "ICO_NUVIX",
                            "tip"};
  std::atomic<int> result{-1};
  std::thread tray;
  QTimer::singleShot(0, &application, [&] {
    tray = std::thread([&] {
      if (!host.NotifyIcon(kNimAdd, data)) std::_Exit(2);
      QCoreApplication::quit();
      // Queued behind the quit: the loop ends before it would run.
      result = host.NotifyIcon(kNimDelete, data) ? 1 : 0;
    });
  });
  QApplication::exec();
  for (int waited_ms = 0; result < 0 && waited_ms < 10000; waited_ms += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (result < 0) std::_Exit(5);
  tray.join();
  std::_Exit(result == 0 ? 0 : 3);
}

// In a process of its own, which owns no application of the fixture.
TEST(QtTrayHostAfterTheApplicationTest, CallsFailOnceTheApplicationHasGone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(UseTheHostAfterTheApplicationHasGone(), ::testing::ExitedWithCode(0), "");
}

TEST(QtTrayHostAfterTheApplicationTest, CallsFailOnceTheEventLoopHasEnded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(UseTheHostAfterTheEventLoopHasEnded(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform
