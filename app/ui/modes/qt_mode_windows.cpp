// The machine modes' windows in Qt.
#include "ui/modes/qt_mode_windows.h"

#include <QApplication>

#include "ui/modes/move_window.h"
#include "ui/modes/tool_change_window.h"

void TQtModeWindows::ShowMoveWindow(TModeWindow window, const TMoveWindowText& text) {
  QDialog*& slot = moveWindows_[static_cast<int32_t>(window)];
  TFahrMeldung dialog(window, text, QApplication::activeWindow());
  slot = &dialog;
  dialog.exec();
  slot = nullptr;
}

void TQtModeWindows::CloseMoveWindow(TModeWindow window) {
  if (QDialog* dialog = moveWindows_[static_cast<int32_t>(window)]) dialog->done(QDialog::Accepted);
}

void TQtModeWindows::SetToolWindowRunning(bool running) {
  if (toolWindow_ != nullptr) toolWindow_->SetRunning(running);
}

TQtModeWindows& QtModeWindows() {
  static TQtModeWindows windows;
  return windows;
}

void InstallModeWindows() { SetModeWindows(&QtModeWindows()); }
