// Qt message boxes for the GUI program; texts arrive as Windows-1252 bytes.
#include "program/qt_message_box.h"

#include <QMessageBox>
#include <QString>

#include "ui/qt_text.h"

namespace {

// Shows a request as a modal QMessageBox: icon and buttons are mapped to Qt's, the texts
// converted, and the clicked button is mapped back to the platform's result.
QMessageBox::Icon IconOf(platform::MbIcon icon) {
  switch (icon) {
    case platform::MbIcon::Stop: return QMessageBox::Critical;
    case platform::MbIcon::Question: return QMessageBox::Question;
    case platform::MbIcon::Information: return QMessageBox::Information;
    case platform::MbIcon::Warning: return QMessageBox::Warning;
    // None, like a value outside the enum, falls out to the return below.
    case platform::MbIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(platform::MbButtons buttons) {
  switch (buttons) {
    case platform::MbButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case platform::MbButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case platform::MbButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case platform::MbButtons::Ok: break;
  }
  return QMessageBox::Ok;
}

}  // namespace

platform::MbResult QtMessageBoxes::Show(const platform::MessageBoxRequest& request) {
  QMessageBox box(IconOf(request.icon), FromCp1252(request.caption), FromCp1252(request.text),
                  ButtonsOf(request.buttons));
  // Set before exec, because Qt ignores a change of modality while the window is visible.
  box.setWindowModality(request.taskModal ? Qt::ApplicationModal : Qt::WindowModal);
  // exec runs a nested event loop, so the system timer keeps ticking meanwhile.
  switch (box.exec()) {
    case QMessageBox::Cancel: return platform::MbResult::Cancel;
    case QMessageBox::Yes: return platform::MbResult::Yes;
    case QMessageBox::No: return platform::MbResult::No;
    // Takes the Ok button. Escape arrives as a button too: Cancel where the box has one, No for
    // YesNo, Ok when it stands alone.
    default: return platform::MbResult::Ok;
  }
}
