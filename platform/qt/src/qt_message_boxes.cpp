// Qt message boxes for the Qt programs; texts arrive as Windows-1252 bytes.
#include "platform/qt_message_boxes.h"

#include <QMessageBox>
#include <QString>

#include "platform/qt_cp1252.h"

namespace {

// Turns a message request into a modal Qt box and the pressed button back into an MbResult: Show
// maps icon and buttons through the two helpers here, then blocks until the user answers. None, or
// a value with no case, leaves the switch and gives a box without an icon.
QMessageBox::Icon IconOf(platform::MbIcon icon) {
  switch (icon) {
    case platform::MbIcon::Stop: return QMessageBox::Critical;
    case platform::MbIcon::Question: return QMessageBox::Question;
    case platform::MbIcon::Information: return QMessageBox::Information;
    case platform::MbIcon::Warning: return QMessageBox::Warning;
    case platform::MbIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// Each button offered here needs its own case in Show, or pressing it is reported as Ok.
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

namespace platform {

MbResult QtMessageBoxes::Show(const platform::MessageBoxRequest& request) {
  QMessageBox box(IconOf(request.icon), QStringFromCp1252(request.caption), QStringFromCp1252(request.text),
                  ButtonsOf(request.buttons));
  // Set before exec, because Qt applies a changed modality only when the window is next shown.
  box.setWindowModality(request.taskModal ? Qt::ApplicationModal : Qt::WindowModal);
  // exec runs a nested event loop, so the system timer keeps ticking meanwhile.
  switch (box.exec()) {
    // Escape or closing the box counts as Cancel where that button exists, as No in a Yes/No box,
    // and as Ok when OK stands alone.
    case QMessageBox::Cancel: return platform::MbResult::Cancel;
    case QMessageBox::Yes: return platform::MbResult::Yes;
    case QMessageBox::No: return platform::MbResult::No;
    default: return platform::MbResult::Ok;
  }
}

}  // namespace platform
