// The Qt tests' application, screen and keys.
#include "widgets_fixture.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QKeyEvent>

#include "ui/widgets/screen.h"

// Gives the tests one shared QApplication and sends input straight to widgets. The platform
// variable is set before the construction, which reads it, and argc and argv are static because Qt
// refers to them as long as the application lives. SetUp creates the application before a test
// makes widgets; TearDown withdraws dialogs_, which dies with the fixture.
QApplication& App() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "app_widgets_qt_tests";
  static char* argv[] = {name, nullptr};
  // Made once and never destroyed: Qt must not be torn down by the exit handlers.
  static auto* app = new QApplication(argc, argv);
  return *app;
}

void WidgetsTest::SetUp() {
  App();
  SetScreenSize(TScreenSize{1024, 768});
  SetDialogService(&dialogs_);
}

void WidgetsTest::TearDown() {
  SetDialogService(nullptr);
  SetScreenSize(std::nullopt);
}

bool WidgetsTest::ServeUntil(const std::function<bool()>& done, int limit_ms) {
  QElapsedTimer clock;
  clock.start();
  // The condition is checked before the time, so one that already holds succeeds without serving
  // an event.
  while (!done()) {
    if (clock.elapsed() > limit_ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

void WidgetsTest::PressKey(QWidget& widget, int qtKey, const QString& text, Qt::KeyboardModifiers modifiers) {
  QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
  // sendEvent delivers synchronously, so the widget's text can be checked right after the call,
  // and no focus is needed.
  QApplication::sendEvent(&widget, &press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
  QApplication::sendEvent(&widget, &release);
}

void WidgetsTest::TypeText(QWidget& widget, const std::string& text) {
  for (const char character : text) {
    int key = Qt::Key_unknown;
    // Both cases map to the same key, c and C to Qt::Key_C; the case travels only in the event's
    // text.
    if (character >= 'a' && character <= 'z') key = Qt::Key_A + (character - 'a');
    if (character >= 'A' && character <= 'Z') key = Qt::Key_A + (character - 'A');
    if (character >= '0' && character <= '9') key = Qt::Key_0 + (character - '0');
    if (character == '.') key = Qt::Key_Period;
    if (character == '-') key = Qt::Key_Minus;
    PressKey(widget, key, QString(QChar(character)));
  }
}

void WidgetsTest::Click(QWidget& window, const char* name) {
  auto* button = window.findChild<QAbstractButton*>(name);
  // A failed assertion leaves only this function; the caller runs on.
  ASSERT_NE(button, nullptr) << name;
  button->click();
}
