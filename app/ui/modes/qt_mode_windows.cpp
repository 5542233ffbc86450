// The machine modes' windows in Qt.
#include "ui/modes/qt_mode_windows.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "modes/manual/manual_window.h"
#include "modes/move_window_stop.h"
#include "ui/dialogs/move_message.h"
#include "ui/qt_text.h"
#include "ui/modes/qt_digitize_window.h"
#include "ui/modes/qt_joystick_windows.h"
#include "ui/modes/qt_special_windows.h"
#include "ui/modes/qt_teach_in_window.h"
#include "ui/modes/manual_panel.h"
#include "ui/modes/tool_change_window.h"
#include "ui/texts/language_texts.h"

// Shows the modes' movement dialogs and hands the Qt windows to the modes. ShowMoveWindow keeps
// its dialog on the stack, records the address per mode and blocks in exec, whose event loop lets
// the mode carry on. CloseMoveWindow ends that loop through the recorded address, which is cleared
// before the dialog is destroyed.
void TQtModeWindows::ShowMoveWindow(TModeWindow window, const TMoveWindowText& text) {
  // The enum value is the index, so it must lie within 0 to 2.
  QDialog*& slot = moveWindows_[static_cast<int32_t>(window)];
  TFahrMeldung dialog;
  // Passing the flags keeps the dialog a window of its own; setParent with a parent alone would
  // embed it as a child widget.
  dialog.setParent(QApplication::activeWindow(), dialog.windowFlags());
  // The loaded language's texts first; a mode's own caption and message stand over them.
  ApplyLanguageTexts(TUiForm::MoveMessage, dialog);
  if (!text.caption.empty()) dialog.setWindowTitle(FromCp1252(text.caption));
  if (!text.message.empty()) dialog.Label1->setText(FromCp1252(text.message));
  // A mode's window has only its Stop, which stops that mode.
  dialog.spannzangebtn->hide();
  dialog.BitBtn2->hide();
  dialog.SetStopAction([window] { StopMoveWindow(window); });
  slot = &dialog;
  dialog.exec();
  slot = nullptr;
}

void TQtModeWindows::CloseMoveWindow(TModeWindow window) {
  // The entry is null outside exec, so closing when no dialog is up does nothing.
  if (QDialog* dialog = moveWindows_[static_cast<int32_t>(window)]) dialog->done(QDialog::Accepted);
}

void TQtModeWindows::SetToolWindowRunning(bool running) {
  if (toolWindow_ != nullptr) toolWindow_->SetRunning(running);
}

TQtModeWindows& QtModeWindows() {
  static TQtModeWindows windows;
  return windows;
}

void InstallModeWindows() {
  // The modes receive plain pointers to function-local statics, which are not destroyed before the
  // program exits.
  SetModeWindows(&QtModeWindows());
  SetSpecialWindows(&QtSpecialWindows());
  SetJoystickWindows(&QtJoystickWindows());
  AttachJoystickPollTimer();
  SetManualWindow(&QtManualWindow());
  SetDigitizeWindow(&QtDigitizeWindow());
  SetTeachInWindow(&QtTeachInWindow());
}
