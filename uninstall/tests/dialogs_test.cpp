// Tests of the Qt dialogs on the offscreen platform: the components by their
// names, the worker thread's queued changes, a message box asked for from
// the worker and answered on the GUI thread, and the restart dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <thread>

#include "uninstall/qt/qt_uninstall_windows.h"

namespace retrax {
namespace {

// Exercises the real dialogs with one QApplication shared by all tests. Where a worker thread
// takes part, it posts its changes and finally a quit code, while the test's own thread runs the
// message loop, joins the worker and only then reads the widgets by object name. Modal windows
// block the test's thread, so the click that answers them has to be arranged before they open.
QApplication& app() {
  // QApplication keeps references to argc and argv for its whole life, so these have to be static.
  static int argc = 1;
  static char name[] = "uninstall_dialogs_test";
  static char* argv[] = {name, nullptr};
  // Headless also when run by hand; made once and never destroyed, so that
  // Qt is not torn down by the exit handlers.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static auto* application = new QApplication(argc, argv);
  return *application;
}

// Clicks a button of the next modal window once it is open.
void clickInNextModal(const char* buttonName, QMessageBox::StandardButton standard = QMessageBox::NoButton) {
  // The timer fires from whichever event loop runs next, including the one inside the modal
  // window's exec().
  QTimer::singleShot(0, [buttonName, standard] {
    QWidget* modal = QApplication::activeModalWidget();
    // No modal window is open yet, so the click is arranged again for the next turn of the loop.
    if (modal == nullptr) return clickInNextModal(buttonName, standard);
    // Message boxes are answered by their standard button; the name is not used then and may be
    // null.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) return box->button(standard)->click();
    modal->findChild<QPushButton*>(buttonName)->click();
  });
}

class DialogsTest : public ::testing::Test {
 protected:
  // The fixture is constructed before the test body runs, so the application exists before any
  // widget is made.
  DialogsTest() { app(); }
};

TEST_F(DialogsTest, ComponentsCarryTheirNames) {
  QtUninstallWindows windows;
  EXPECT_EQ(windows.progressDialog().objectName(), "UNINSTDLG");
  EXPECT_EQ(windows.restartDialog().objectName(), "RESTARTDLG");
  for (const char* name : {"101", "102", "131", "MAINICON"}) {
    EXPECT_NE(windows.progressDialog().findChild<QWidget*>(name), nullptr) << name;
  }
  for (const char* name : {"101", "102", "103", "1002", "1", "2", "MAINICON"}) {
    EXPECT_NE(windows.restartDialog().findChild<QWidget*>(name), nullptr) << name;
  }
  // Constructing the windows must not show the progress dialog; only showProgress does.
  EXPECT_FALSE(windows.progressDialog().isVisible());
  EXPECT_EQ(windows.progressDialog().findChild<QProgressBar*>("131")->maximum(), kProgressRange);
}

TEST_F(DialogsTest, TheWorkerReachesTheDialogsThroughQueuedCalls) {
  QtUninstallWindows windows;
  std::thread worker([&windows] {
    windows.setProgressCaption(u"Removing application");
    windows.showProgress(true);
    windows.setProgressLine(kItemLine1, u"Removing File:");
    windows.setProgressLine(kItemLine2, u"C:\\App\\\u00c4.txt");
    windows.setProgressPosition(60);
    windows.addLockedFile(u"C:\\App\\b.dll");
    windows.addLockedFile(u"C:\\App\\a.dll");
    windows.addLockedFile(u"C:\\App\\b.dll");
    // Posted last, so the eight changes above have run by the time the loop returns. The code
    // comes back as -1 in full.
    windows.postQuit(-1);
  });
  EXPECT_EQ(windows.runMessageLoop(), -1);
  worker.join();
  const QDialog& progress = windows.progressDialog();
  EXPECT_TRUE(progress.isVisible());
  EXPECT_EQ(progress.windowTitle(), "Removing application");
  EXPECT_EQ(progress.findChild<QLabel*>("101")->text(), "Removing File:");
  // U+00C4 is C3 84 in UTF-8, so this checks that a character outside ASCII survives the trip
  // through the queue.
  EXPECT_EQ(progress.findChild<QLabel*>("102")->text(), QString::fromUtf8("C:\\App\\\xc3\x84.txt"));
  EXPECT_EQ(progress.findChild<QProgressBar*>("131")->value(), 60);
  const QListWidget* list = windows.restartDialog().findChild<QListWidget*>("1002");
  // Three files were added but b.dll came twice, which leaves two rows. The next checks expect
  // a.dll first although it was added after b.dll.
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), "C:\\App\\a.dll");
  EXPECT_EQ(list->item(1)->text(), "C:\\App\\b.dll");
}

TEST_F(DialogsTest, AWorkerWaitsForTheAnswerOfABoxShownOnTheGuiThread) {
  QtUninstallWindows windows;
  QtUninstallMessageBoxes boxes;
  // Starts as a value the click cannot produce, so the No checked at the end must have come from
  // the box.
  platform::MbResult answer = platform::MbResult::Ok;
  // Arranged on this thread before the loop starts; the click then lands once the worker's box is
  // open.
  clickInNextModal(nullptr, QMessageBox::No);
  std::thread worker([&] {
    answer = boxes.Show({"Uninstall", "Do you really want to remove the selected application from your computer ?",
                         platform::MbIcon::Question, platform::MbButtons::YesNo, true});
    // Quits only after Show has returned, because the loop must keep running to display the box
    // and deliver its answer.
    windows.postQuit(0);
  });
  EXPECT_EQ(windows.runMessageLoop(), 0);
  worker.join();
  EXPECT_EQ(answer, platform::MbResult::No);
}

TEST_F(DialogsTest, TheRestartDialogTakesItsTextsAndAnswers) {
  QtUninstallWindows windows;
  // The second line and the No text are left out, so the checks below expect the dialog's built-in
  // English for these two and the German texts elsewhere.
  RestartTexts texts{u"Neustart", u"Diese Dateien sind in Gebrauch:", std::nullopt, u"Jetzt neu starten?", u"&Ja",
                     std::nullopt};
  clickInNextModal("1");
  EXPECT_TRUE(windows.askRestart(texts));
  const QDialog& dialog = windows.restartDialog();
  EXPECT_EQ(dialog.windowTitle(), "Neustart");
  EXPECT_EQ(dialog.findChild<QLabel*>("101")->text(), "Diese Dateien sind in Gebrauch:");
  EXPECT_EQ(dialog.findChild<QLabel*>("102")->text(), "Your system has to be restarted to remove these locked files.");
  EXPECT_EQ(dialog.findChild<QPushButton*>("1")->text(), "&Ja");
  EXPECT_EQ(dialog.findChild<QPushButton*>("2")->text(), "&No");
  // The same dialog is asked a second time, now answered by button "2", to show that it can be
  // reused and that No gives false.
  clickInNextModal("2");
  EXPECT_FALSE(windows.askRestart(texts));
}

}  // namespace
}  // namespace retrax
