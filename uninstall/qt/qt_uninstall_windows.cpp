// Queued calls from the worker thread into the dialogs, and the message boxes.
#include "qt_uninstall_windows.h"

#include <QApplication>
#include <QThread>

#include "platform/qt_message_boxes.h"

namespace retrax {
namespace {

// Carries changes from a worker thread to widgets that only the GUI thread may touch. Each change
// is packed with copies of its values and queued, then runs in posting order while the message
// loop turns. Quitting goes through the same queue, so changes posted earlier by that thread are
// applied before the loop ends. The restart question touches its dialog directly and so belongs on
// the GUI thread.
QString qtText(const std::u16string& text) { return QString::fromStdU16String(text); }

// Runs a change on the object's (GUI) thread after the caller went on.
template <typename Change>
void later(QObject* object, Change change) {
  // The object chooses the thread, and Qt drops calls still waiting when it is destroyed.
  QMetaObject::invokeMethod(object, std::move(change), Qt::QueuedConnection);
}

}  // namespace

QtUninstallWindows::QtUninstallWindows()
    : progress_(std::make_unique<ProgressDialog>()), restart_(std::make_unique<RestartDialog>()) {}

QtUninstallWindows::~QtUninstallWindows() = default;

void QtUninstallWindows::setProgressCaption(const std::u16string& text) {
  // The text is converted before queuing, because the caller's string may be gone when the change
  // runs.
  later(progress_.get(), [dialog = progress_.get(), caption = qtText(text)] { dialog->setWindowTitle(caption); });
}

void QtUninstallWindows::setProgressLine(int item, const std::u16string& text) {
  later(progress_.get(), [dialog = progress_.get(), item, line = qtText(text)] { dialog->setLine(item, line); });
}

void QtUninstallWindows::setProgressPosition(int position) {
  later(progress_.get(), [dialog = progress_.get(), position] { dialog->setPosition(position); });
}

void QtUninstallWindows::showProgress(bool visible) {
  later(progress_.get(), [dialog = progress_.get(), visible] {
    if (visible) dialog->centreOnScreen();
    dialog->setVisible(visible);
  });
}

void QtUninstallWindows::addLockedFile(const std::u16string& path) {
  later(restart_.get(), [dialog = restart_.get(), file = qtText(path)] { dialog->addLockedFile(file); });
}

bool QtUninstallWindows::askRestart(const RestartTexts& texts) {
  const auto set = [this](int item, const std::optional<std::u16string>& text) {
    // A missing text keeps what the label shows now, including one set by an earlier question.
    if (text) restart_->setItemText(item, qtText(*text));
  };
  if (texts.caption) restart_->setWindowTitle(qtText(*texts.caption));
  set(kItemLine1, texts.line1);
  set(kItemLine2, texts.line2);
  set(kItemLine3, texts.line3);
  const QString yes = qtText(texts.yes.value_or(u""));
  const QString no = qtText(texts.no.value_or(u""));
  // A missing text is passed as null, not as the empty fallback string, which would blank the
  // button.
  restart_->setButtonTexts(texts.yes ? &yes : nullptr, texts.no ? &no : nullptr);
  return restart_->exec() == QDialog::Accepted;
}

int QtUninstallWindows::runMessageLoop() { return QApplication::exec(); }

void QtUninstallWindows::postQuit(int code) {
  // Being queued, the exit waits for the loop; a direct call before the loop starts would have no
  // effect.
  later(QApplication::instance(), [code] { QApplication::exit(code); });
}

platform::MbResult QtUninstallMessageBoxes::Show(const platform::MessageBoxRequest& request) {
  QObject* application = QApplication::instance();
  platform::QtMessageBoxes boxes;
  // A blocking queued call to the caller's own thread would deadlock, so the GUI thread shows the
  // box directly.
  if (QThread::currentThread() == application->thread()) return boxes.Show(request);
  platform::MbResult answer = platform::MbResult::Cancel;
  // Capturing by reference is fine here, since the caller's frame stays alive while it waits.
  QMetaObject::invokeMethod(
      application, [&] { answer = boxes.Show(request); }, Qt::BlockingQueuedConnection);
  return answer;
}

}  // namespace retrax
