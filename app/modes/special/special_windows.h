// The windows of the service functions (psSpecial) as the state sees them:
// the status window TSteuerung, the signal-test window TSignaltestform, the
// motor-test window TMotortestform and the LEDs of the pin-test window
// TSigTestRK, which the parameter dialog opens.
//
// Seam: called by the steps of psSpecial and their display-timer companion;
// implemented by the Qt windows (app/ui/modes), which install it at start.
// Without them the recording stand-in TRecordingSpecialWindows keeps what was
// asked, which tests read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modes/shared/led_indicator.h"

// The value labels of TSteuerung.
enum class TStatusLabel : int32_t {
  FirmwareVersion,   // Label6
  FirmwareDate,      // Label7
  ControllerNumber,  // Label8
  MachineTime,       // Label1
  SpindleTime,       // Label12
  BufferUnderruns,   // Label13
  ProgramVersion,    // Label17
  ProgramDate,       // Label18
  SoftPlc,           // Label20
  LogSize,           // Label22
};
inline constexpr int32_t kStatusLabelCount = 10;

// The fields of TMotortestform in the units they show.
struct TMotorTestFields {
  double speed_mm_s = 0;     // ges
  int32_t ramp_ms = 0;       // rampe
  double distance_mm = 0;    // weg
  int32_t pause_ms = 0;      // pause
  int32_t axis = 0;          // achse: 0 X, 1 Y, 2 Z, 3 XY, 4 the 4th axis
};

// LEDs by their number: AutoLed1..AutoLed28 of the signal test, AutoLed1..AutoLed33 of the pin test.
inline constexpr int32_t kSignalTestLeds = 28;
inline constexpr int32_t kPinTestLeds = 33;

class TSpecialWindows {
 public:
  virtual ~TSpecialWindows() = default;

  // TSteuerung, made with the texts of form 7; the buffer-underrun row
  // (Label10, Label13) hidden unless extendedView.
  virtual void CreateStatusWindow(bool extendedView) = 0;
  virtual void SetStatusText(TStatusLabel label, const std::string& text) = 0;  // Windows-1252
  // Shows it modally inside the step, then frees it.
  virtual void ShowStatusWindow() = 0;
  // Frees it unshown; nothing when there is none.
  virtual void FreeStatusWindow() = 0;

  // TSignaltestform, made with the texts of form 5; without an analog spindle
  // output ScrollBar1, Label28 and Label29 are disabled.
  virtual void CreateSignalTest(bool analogSpindle) = 0;
  // AutoLed<n> of the signal test; an LED of no window when it is not open.
  virtual TLedIndicator& SignalTestLed(int32_t n) = 0;
  virtual void SetSpindleVoltageText(const std::string& text) = 0;  // Label29
  // Shows it modally and frees it once its modal loop ends.
  virtual void ShowSignalTest() = 0;
  // Ends a shown window's modal loop with modal result 1; frees one never shown.
  virtual void CloseSignalTest() = 0;

  // TMotortestform, made with the texts of form 6 and the fields; without a
  // fourth axis the item "4" is left out of achse.
  virtual void CreateMotorTest(const TMotorTestFields& fields, bool fourthAxis) = 0;
  virtual TMotorTestFields MotorTestFields() = 0;
  virtual void SetMotorTestRamp(int32_t ramp_ms) = 0;
  // Running: hourglass cursor, FahrBtn and EndeBtn disabled, StopBtn enabled;
  // else the other way round with the normal cursor.
  virtual void SetMotorTestRunning(bool running) = 0;
  virtual void ShowMotorTest() = 0;
  virtual void CloseMotorTest() = 0;

  // AutoLed<n> of the open pin-test window; an LED of no window otherwise.
  virtual TLedIndicator& PinTestLed(int32_t n) = 0;
};

// Records each call; a shown window stays open until it is closed. Its LEDs
// are recording LEDs that keep their state.
class TRecordingSpecialWindows final : public TSpecialWindows {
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
  TMotorTestFields MotorTestFields() override { return motorFields; }
  void SetMotorTestRamp(int32_t ramp_ms) override;
  void SetMotorTestRunning(bool running) override;
  void ShowMotorTest() override;
  void CloseMotorTest() override;
  TLedIndicator& PinTestLed(int32_t n) override;

  // "create status 0", "show status", "create signal test 1", "close signal
  // test", "motor test running 1", ...
  const std::vector<std::string>& Events() const { return events_; }
  bool StatusWindowExists() const { return statusWindow_; }
  const std::string& StatusText(TStatusLabel label) const { return statusTexts_[static_cast<int32_t>(label)]; }
  const TRecordingLed& SignalLed(int32_t n) const { return signalLeds_[n]; }
  const TRecordingLed& PinLed(int32_t n) const { return pinLeds_[n]; }
  const std::string& VoltageText() const { return voltageText_; }
  void Clear();

  // What the operator typed into the motor-test window.
  TMotorTestFields motorFields;

 private:
  std::vector<std::string> events_;
  bool statusWindow_ = false;
  std::string statusTexts_[kStatusLabelCount];
  TRecordingLed signalLeds_[kSignalTestLeds + 1];
  TRecordingLed pinLeds_[kPinTestLeds + 1];
  TRecordingLed noLed_;
  std::string voltageText_;
};

// The windows in use: the installed ones, else a process-wide recording stand-in.
TSpecialWindows& SpecialWindows();
TRecordingSpecialWindows& RecordingSpecialWindows();
// Installs the windows (not owned); nullptr restores the recording stand-in.
void SetSpecialWindows(TSpecialWindows* windows);
