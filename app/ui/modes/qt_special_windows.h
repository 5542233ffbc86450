// The service functions' windows in Qt (modes/special/special_windows.h):
// the status window, the signal-test and motor-test windows, each made by the
// state, shown modally through the dialog service and freed afterwards, and
// the LEDs of the pin-test window that the parameter dialog opens.
#pragma once

#include "modes/special/special_windows.h"
#include "ui/dialogs/modal_slot.h"

class TSigTestRK;

class TQtSpecialWindows final : public TSpecialWindows {
 public:
  void CreateStatusWindow(bool extendedView) override;
  void SetStatusText(TStatusLabel label, const std::string& text) override;
  void ShowStatusWindow() override;
  void FreeStatusWindow() override;
  void CreateSignalTest(bool analogSpindle) override;
  TLedIndicator& SignalTestLed(int32_t n) override;
  void SetSpindleVoltageText(const std::string& text) override;
  void ShowSignalTest() override;
  void CloseSignalTest() override;
  void CreateMotorTest(const TMotorTestFields& fields, bool fourthAxis) override;
  TMotorTestFields MotorTestFields() override;
  void SetMotorTestRamp(int32_t ramp_ms) override;
  void SetMotorTestRunning(bool running) override;
  void ShowMotorTest() override;
  void CloseMotorTest() override;
  TLedIndicator& PinTestLed(int32_t n) override;

  // The pin-test window while it is open (its starter registers it).
  void SetPinTestWindow(TSigTestRK* window) { pinTest_ = window; }

 private:
  TModalSlot status_;
  TModalSlot signalTest_;
  TModalSlot motorTest_;
  TSigTestRK* pinTest_ = nullptr;
  // The LED of no window: what a state switches after its window went.
  TRecordingLed noLed_;
};

// The windows in use by the service functions; installed by InstallModeWindows.
TQtSpecialWindows& QtSpecialWindows();
