// The joystick modes' windows in Qt and the joystick's poll timer.
#include "ui/modes/qt_joystick_windows.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "modes/joystick/main_joystick.h"
#include "ui/modes/joystick_calibration_window.h"
#include "ui/modes/joystick_panel.h"
#include "ui/qt_text.h"
#include "ui/texts/language_texts.h"

namespace {

// Drives the two joystick dialogs, calibration and jogging panel, each kept in its own slot and
// reached by an unchecked cast that relies on the slot holding one type. The Create calls fill a
// slot and apply the language texts; the setters change an existing window and do nothing without
// one. AttachJoystickPollTimer separately links the main joystick's timer settings to a Qt timer
// whose ticks call Translate.
Tjoycal* Calibration(const TModalSlot& slot) { return static_cast<Tjoycal*>(slot.Window()); }
TManJoyPanel* JogPanel(const TModalSlot& slot) { return static_cast<TManJoyPanel*>(slot.Window()); }

}  // namespace

void TQtJoystickWindows::CreateCalibration() {
  auto* window = new Tjoycal;
  // The calibration labeller fetches its window from this slot, so the slot must be filled before
  // texts are applied.
  calibration_.Take(window);
  ApplyLanguageTexts(TUiForm::JoystickCalibration, *window);
}

void TQtJoystickWindows::EnableCalibrationStep(int32_t n) {
  Tjoycal* window = Calibration(calibration_);
  if (window == nullptr || n < 2 || n > 4) return;
  // Each step has two labels: step 2 enables 3 and 4, step 4 enables 7 and 8.
  window->Labels[2 * n - 1]->setEnabled(true);
  window->Labels[2 * n]->setEnabled(true);
}

void TQtJoystickWindows::CalibrationComplete() {
  Tjoycal* window = Calibration(calibration_);
  if (window == nullptr) return;
  window->okbtn->setEnabled(true);
  window->cancelbtn->setEnabled(false);
  window->savebtn->setEnabled(true);
}

void TQtJoystickWindows::ShowCalibration() { calibration_.Show(true); }

void TQtJoystickWindows::CreatePanel() {
  auto* panel = new TManJoyPanel;
  panel_.Take(panel);
  ApplyLanguageTexts(TUiForm::JoystickJog, *panel);
}

void TQtJoystickWindows::SetPanelModeText(const std::string& text) {
  if (TManJoyPanel* panel = JogPanel(panel_)) panel->Label1->setText(FromCp1252(text));
}

void TQtJoystickWindows::SetPanelPosition(int32_t axis, const std::string& machine, const std::string& workpiece) {
  TManJoyPanel* panel = JogPanel(panel_);
  if (panel == nullptr || axis < 0 || axis > 2) return;
  panel->AbsPos[axis]->setText(FromCp1252(machine));
  panel->RelPos[axis]->setText(FromCp1252(workpiece));
  // Paints at once instead of waiting for the event loop, so the position shows even while the
  // caller keeps that loop busy.
  panel->AbsPos[axis]->repaint();
  panel->RelPos[axis]->repaint();
}

void TQtJoystickWindows::SetPanelMoving(bool moving) {
  TManJoyPanel* panel = JogPanel(panel_);
  if (panel == nullptr) return;
  // Exactly one of the two is enabled, so the panel cannot be ended by its button during a move.
  panel->stopbtn->setEnabled(moving);
  panel->endebtn->setEnabled(!moving);
}

void TQtJoystickWindows::ShowPanel() { panel_.Show(false); }

void TQtJoystickWindows::ClosePanel() { panel_.Close(1); }

void TQtJoystickWindows::FreePanel() { panel_.Free(); }

TQtJoystickWindows& QtJoystickWindows() {
  static TQtJoystickWindows windows;
  return windows;
}

void AttachJoystickPollTimer() {
  // Made once and never destroyed: Qt must not be torn down by the exit handlers.
  static QTimer* timer = [] {
    auto* made = new QTimer;
    QObject::connect(made, &QTimer::timeout, [] { MainJoystick().Translate(); });
    return made;
  }();
  TJoystick& joystick = MainJoystick();
  joystick.onTimerChange = [](bool enabled, int32_t interval_ms) {
    // Set before start, so that the timer starts with the new interval.
    timer->setInterval(interval_ms);
    if (enabled) {
      timer->start();
    } else {
      timer->stop();
    }
  };
  // Called once by hand, since settings the joystick received before the handler was attached
  // would otherwise not reach the timer.
  joystick.onTimerChange(joystick.TimerEnabled(), joystick.TimerInterval());
}
