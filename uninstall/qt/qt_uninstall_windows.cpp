// Queued calls from the worker thread into the dialogs, and the message boxes.
#include "qt_uninstall_windows.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "platform/cp1252.h"

namespace retrax {
namespace {

QString qtText(const std::u16string& text) { return QString::fromStdU16String(text); }

QString qtText(const std::string& cp1252) { return QString::fromStdString(platform::Cp1252ToUtf8(cp1252)); }

// Runs a change on the object's (GUI) thread after the caller went on.
template <typename Change>
void later(QObject* object, Change change) {
  QMetaObject::invokeMethod(object, std::move(change), Qt::QueuedConnection);
}

QMessageBox::Icon iconOf(platform::MbIcon icon) {
  switch (icon) {
    case platform::MbIcon::Stop: return QMessageBox::Critical;
    case platform::MbIcon::Question: return QMessageBox::Question;
    case platform::MbIcon::Information: return QMessageBox::Information;
    case platform::MbIcon::Warning: return QMessageBox::Warning;
    case platform::MbIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttonsOf(platform::MbButtons buttons) {
  switch (buttons) {
    case platform::MbButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case platform::MbButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case platform::MbButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case platform::MbButtons::Ok: break;
  }
  return QMessageBox::Ok;
}

platform::MbResult showOnThisThread(const platform::MessageBoxRequest& request) {
  QMessageBox box(iconOf(request.icon), qtText(request.caption), qtText(request.text), buttonsOf(request.buttons));
  box.setObjectName("MessageBox");
  box.setWindowModality(Qt::ApplicationModal);
  switch (box.exec()) {
    case QMessageBox::Cancel: return platform::MbResult::Cancel;
    case QMessageBox::Yes: return platform::MbResult::Yes;
    case QMessageBox::No: return platform::MbResult::No;
    default: return platform::MbResult::Ok;
  }
}

}  // namespace

QtUninstallWindows::QtUninstallWindows()
    : progress_(std::make_unique<ProgressDialog>()), restart_(std::make_unique<RestartDialog>()) {}

QtUninstallWindows::~QtUninstallWindows() = default;

void QtUninstallWindows::setProgressCaption(const std::u16string& text) {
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
    if (text) restart_->setItemText(item, qtText(*text));
  };
  if (texts.caption) restart_->setWindowTitle(qtText(*texts.caption));
  set(kItemLine1, texts.line1);
  set(kItemLine2, texts.line2);
  set(kItemLine3, texts.line3);
  const QString yes = qtText(texts.yes.value_or(u""));
  const QString no = qtText(texts.no.value_or(u""));
  restart_->setButtonTexts(texts.yes ? &yes : nullptr, texts.no ? &no : nullptr);
  return restart_->exec() == QDialog::Accepted;
}

int QtUninstallWindows::runMessageLoop() { return QApplication::exec(); }

void QtUninstallWindows::postQuit(int code) {
  later(QApplication::instance(), [code] { QApplication::exit(code); });
}

platform::MbResult QtUninstallMessageBoxes::Show(const platform::MessageBoxRequest& request) {
  QObject* application = QApplication::instance();
  if (QThread::currentThread() == application->thread()) return showOnThisThread(request);
  platform::MbResult answer = platform::MbResult::Cancel;
  QMetaObject::invokeMethod(
      application, [&answer, &request] { answer = showOnThisThread(request); }, Qt::BlockingQueuedConnection);
  return answer;
}

}  // namespace retrax
