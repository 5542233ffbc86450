// The service functions' windows in Qt.
#include "ui/modes/qt_special_windows.h"

#include <QLabel>

#include "ui/modes/motor_test_window.h"
#include "ui/modes/pin_test_window.h"
#include "ui/modes/signal_test_window.h"
#include "ui/modes/status_window.h"
#include "ui/qt_text.h"
#include "ui/texts/language_texts.h"
#include "ui/widgets/auto_led.h"

namespace {

// Lets the service functions reach their Qt dialogs through numbers, labels and texts. The status,
// signal-test and motor-test windows each sit in a slot that a Create call fills, while the
// pin-test window is only borrowed through SetPinTestWindow. Setters do nothing without their
// window, and getters then return default fields or the spare noLed_.
TSignaltestform* SignalTest(const TModalSlot& slot) { return static_cast<TSignaltestform*>(slot.Window()); }
TMotortestform* MotorTest(const TModalSlot& slot) { return static_cast<TMotortestform*>(slot.Window()); }

}  // namespace

void TQtSpecialWindows::CreateStatusWindow(bool extendedView) {
  auto* window = new TSteuerung(extendedView);
  status_.Take(window);
  ApplyLanguageTexts(TUiForm::StatusInformation, *window);
}

void TQtSpecialWindows::SetStatusText(TStatusLabel label, const std::string& text) {
  if (auto* window = static_cast<TSteuerung*>(status_.Window())) window->ValueLabel(label)->setText(FromCp1252(text));
}

void TQtSpecialWindows::ShowStatusWindow() { status_.Show(true); }

void TQtSpecialWindows::FreeStatusWindow() { status_.Free(); }

void TQtSpecialWindows::CreateSignalTest(bool analogSpindle) {
  auto* window = new TSignaltestform(analogSpindle);
  // The labeller of this form reads the window from the slot, so Take has to come before
  // ApplyLanguageTexts.
  signalTest_.Take(window);
  ApplyLanguageTexts(TUiForm::SignalTest, *window);
}

TLedIndicator& TQtSpecialWindows::SignalTestLed(int32_t n) {
  TSignaltestform* window = SignalTest(signalTest_);
  // LEDs count from 1, so 0 is turned away like a number above kSignalTestLeds. The caller gets a
  // usable reference in either case.
  if (window == nullptr || n < 1 || n > kSignalTestLeds) return noLed_;
  return window->Led(n);
}

void TQtSpecialWindows::SetSpindleVoltageText(const std::string& text) {
  if (TSignaltestform* window = SignalTest(signalTest_)) window->Label29->setText(FromCp1252(text));
}

void TQtSpecialWindows::ShowSignalTest() { signalTest_.Show(true); }

void TQtSpecialWindows::CloseSignalTest() { signalTest_.Close(1); }

void TQtSpecialWindows::CreateMotorTest(const TMotorTestFields& fields, bool fourthAxis) {
  auto* window = new TMotortestform(fields, fourthAxis);
  motorTest_.Take(window);
  ApplyLanguageTexts(TUiForm::MotorTest, *window);
}

TMotorTestFields TQtSpecialWindows::MotorTestFields() {
  TMotortestform* window = MotorTest(motorTest_);
  // With no window the caller gets default-made fields, not the last values entered.
  return window != nullptr ? window->Fields() : TMotorTestFields{};
}

void TQtSpecialWindows::SetMotorTestRamp(int32_t ramp_ms) {
  if (TMotortestform* window = MotorTest(motorTest_)) window->SetRamp(ramp_ms);
}

void TQtSpecialWindows::SetMotorTestRunning(bool running) {
  // Reaches the wait cursor as well as the buttons, so each start needs a matching call with
  // false.
  if (TMotortestform* window = MotorTest(motorTest_)) window->SetRunning(running);
}

void TQtSpecialWindows::ShowMotorTest() { motorTest_.Show(true); }

// Closes with 1, the same result the window's own Ende button passes to done.
void TQtSpecialWindows::CloseMotorTest() { motorTest_.Close(1); }

TLedIndicator& TQtSpecialWindows::PinTestLed(int32_t n) {
  // The pointer is set only while RunPinTest has its window open, so calls before or after that
  // get noLed_.
  if (pinTest_ == nullptr || n < 1 || n > kPinTestLeds) return noLed_;
  return pinTest_->Led(n);
}

TQtSpecialWindows& QtSpecialWindows() {
  // noLed_ lives in this static object, so a reference to it stays valid when the windows are
  // gone.
  static TQtSpecialWindows windows;
  return windows;
}
