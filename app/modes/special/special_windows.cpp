// The service functions' windows in use, and the recording stand-in.
#include "modes/special/special_windows.h"

#include "core/seams/seam.h"

namespace {

TSeam<TSpecialWindows, TRecordingSpecialWindows>& Seam() {
  static TSeam<TSpecialWindows, TRecordingSpecialWindows> seam;
  return seam;
}

}  // namespace

void TRecordingSpecialWindows::CreateStatusWindow(bool extendedView) {
  events_.push_back(std::string("create status ") + (extendedView ? "1" : "0"));
  statusWindow_ = true;
  // The array outlives the window, so texts of an earlier one would otherwise still be readable.
  for (std::string& text : statusTexts_) text.clear();
}

void TRecordingSpecialWindows::SetStatusText(TStatusLabel label, const std::string& text) {
  statusTexts_[static_cast<int32_t>(label)] = text;
}

void TRecordingSpecialWindows::ShowStatusWindow() {
  events_.push_back("show status");
  // A modal window is gone once its show call returns; a FreeStatusWindow after this therefore
  // records nothing.
  statusWindow_ = false;
}

void TRecordingSpecialWindows::FreeStatusWindow() {
  if (!statusWindow_) return;
  events_.push_back("free status");
  statusWindow_ = false;
}

void TRecordingSpecialWindows::CreateSignalTest(bool analogSpindle) {
  events_.push_back(std::string("create signal test ") + (analogSpindle ? "1" : "0"));
  for (TRecordingLed& led : signalLeds_) led.Reset();
}

TLedIndicator& TRecordingSpecialWindows::SignalTestLed(int32_t n) {
  // LEDs count from 1, so slot 0 is never handed out; 0 or 29 gets the shared spare LED.
  return n >= 1 && n <= kSignalTestLeds ? signalLeds_[n] : noLed_;
}

void TRecordingSpecialWindows::SetSpindleVoltageText(const std::string& text) { voltageText_ = text; }

void TRecordingSpecialWindows::ShowSignalTest() { events_.push_back("show signal test"); }

void TRecordingSpecialWindows::CloseSignalTest() { events_.push_back("close signal test"); }

void TRecordingSpecialWindows::CreateMotorTest(const TMotorTestFields& fields, bool fourthAxis) {
  events_.push_back(std::string("create motor test ") + (fourthAxis ? "1" : "0"));
  // MotorTestFields returns this copy, including whatever is written into it later.
  motorFields = fields;
}

void TRecordingSpecialWindows::SetMotorTestRamp(int32_t ramp_ms) {
  events_.push_back("motor test ramp " + std::to_string(ramp_ms));
  motorFields.ramp_ms = ramp_ms;
}

void TRecordingSpecialWindows::SetMotorTestRunning(bool running) {
  events_.push_back(std::string("motor test running ") + (running ? "1" : "0"));
}

void TRecordingSpecialWindows::ShowMotorTest() { events_.push_back("show motor test"); }

void TRecordingSpecialWindows::CloseMotorTest() { events_.push_back("close motor test"); }

TLedIndicator& TRecordingSpecialWindows::PinTestLed(int32_t n) {
  return n >= 1 && n <= kPinTestLeds ? pinLeds_[n] : noLed_;
}

void TRecordingSpecialWindows::Clear() { *this = TRecordingSpecialWindows(); }

TSpecialWindows& SpecialWindows() { return Seam().Get(); }
TRecordingSpecialWindows& RecordingSpecialWindows() { return Seam().Fallback(); }
void SetSpecialWindows(TSpecialWindows* windows) { Seam().Install(windows); }
