// The modes' Qt windows headless: the movement window shown modally while
// the mode closes it from a tick, its Stop and Esc, and the tool-change
// window's buttons.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <functional>
#include <utility>

#include "core/base/controller_status.h"
#include "core/base/state_stack.h"
#include "core/base/texts/language_files.h"
#include "core/link/controller_caps.h"
#include "modes/homing/homing.h"
#include "modes/modes_reset.h"
#include "modes/shared/mode_progress.h"
#include "testing/core_fixture.h"
#include "ui/dialogs/move_message.h"
#include "ui/modes/qt_mode_windows.h"
#include "ui/modes/tool_change_window.h"
#include "ui/texts/language_texts.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "mode_windows_test";
  static char* argv[] = {name, nullptr};
  // Made once and never destroyed: Qt must not be torn down by the exit handlers.
  static auto* app = new QApplication(argc, argv);
  return *app;
}

class ModeWindowsTest : public CoreTest {
 protected:
  void SetUp() override {
    App();
    CoreTest::SetUp();
    ResetModesState();
    InstallModeWindows();
  }
  void TearDown() override {
    ResetModesState();
    CoreTest::TearDown();
  }
};

// Shows the mode's window modally; while it is open, reads its caption and
// message, runs the action on it and has the mode close it.
std::pair<QString, QString> ShowWhile(TModeProgress& progress, const std::function<void(QDialog&)>& action) {
  QString title;
  QString message;
  QTimer::singleShot(50, [&] {
    auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    title = window->windowTitle();
    message = window->findChild<QLabel*>("Label1")->text();
    action(*window);
    progress.Close();
  });
  progress.Show();  // returns when the mode closed the window
  return {title, message};
}

// The companion's modal call returns once the mode closes the window from a
// later tick; meanwhile the window's Stop and Esc abort the mode.
TEST_F(ModeWindowsTest, TheMovementWindowStaysUntilTheModeClosesIt) {
  uint8_t request = 0;
  TModeProgress progress(TModeWindow::Homing, request);
  progress.Request({"", "Position pr\xFC" "fen l\xE4" "uft..."});
  gHomingSubStep = 9;
  gOffline = 0;
  const auto [title, message] = ShowWhile(progress, [](QDialog& window) {
    window.findChild<QPushButton*>("BitBtn1")->click();
    EXPECT_EQ(gHomingSubStep, 80);
    gHomingSubStep = 9;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &escape);
    EXPECT_EQ(gHomingSubStep, 80);
    EXPECT_TRUE(window.isVisible());
  });
  EXPECT_EQ(title, "Meldung");
  EXPECT_EQ(message, QString::fromUtf8("Position pr\u00fcfen l\u00e4uft..."));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Stop and Esc while a macro runs: the macro stops with what it serves; a
// macro of its own (the session's start and end macros) is cancelled, which
// stops its motion, instead of the stop doing nothing.
TEST_F(ModeWindowsTest, TheMovementWindowsStopEndsAMacroWithWhatItServes) {
  TFahrMeldung window;
  const std::pair<int32_t, const char*> cases[] = {
      {psIdle, "CancelMacro"}, {psJob, "CancelJob"}, {psHoming, "AbortHoming"}, {psToolChange, "AbortToolChange"}};
  for (const auto& [served, call] : cases) {
    SCOPED_TRACE(call);
    ResetStateStack();
    StateStackOp(soSet, served);
    {
      const TPushScope own(StepPusher(gStateDepth));  // the served state's own macro
      StateStackOp(soPush, psMacro);
    }
    seams_.calls.clear();
    window.StopButtonClick();
    EXPECT_EQ(seams_.calls, TCallLog{call});
  }
  ResetStateStack();
}

// With a language loaded, a mode's window without a message of its own (the
// homing box) shows the language's caption and message.
TEST_F(ModeWindowsTest, TheMovementWindowShowsTheLoadedLanguage) {
  std::ofstream(programDir_ + "torvik.lng", std::ios::binary)
      << "[english]\r\n5 4 \"Message\"\r\n6 0 \"Reference run in progress...\"\r\n";
  ListLanguages();
  ApplyLanguageTexts(TUiForm::LoadLanguage);
  uint8_t request = 0;
  TModeProgress progress(TModeWindow::Homing, request);
  progress.Request({});
  const auto [title, message] = ShowWhile(progress, [](QDialog& /*window*/) {});
  EXPECT_EQ(title, "Message");
  EXPECT_EQ(message, "Reference run in progress...");
}

TEST_F(ModeWindowsTest, TheToolWindowsButtonsFollowARunningChange) {
  gOffline = 1;
  TToolChangeWindow window(false);
  auto* ok = window.findChild<QPushButton*>("OkBtn");
  auto* stop = window.findChild<QPushButton*>("StopBtn");
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_FALSE(stop->isEnabled());
  window.findChild<QPushButton*>("BitBtn35")->click();  // grab tool 5: offline it only becomes active
  EXPECT_EQ(GetActiveTool(), 5);
  ModeWindows().SetToolWindowRunning(true);
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_TRUE(stop->isEnabled());
  ModeWindows().SetToolWindowRunning(false);
  EXPECT_TRUE(ok->isEnabled());
}

}  // namespace
