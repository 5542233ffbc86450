// The windows of the joystick modes as the states see them: the calibration
// window Tjoycal and the jogging panel TManJoyPanel.
//
// Seam: called by the steps of psJoystickCalibrate and psJoystickMove and
// their display-timer companions; implemented by the Qt windows
// (app/ui/modes), which install it at start. Without them the recording
// stand-in TRecordingJoystickWindows keeps what was asked, which tests read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TJoystickWindows {
 public:
  virtual ~TJoystickWindows() = default;

  // Tjoycal, made with the texts of form 10: Label1 and Label2 and cancelbtn
  // enabled, Label3..Label8 and okbtn disabled.
  virtual void CreateCalibration() = 0;
  // Instruction n (2..4) enabled: Label<2n-1> and Label<2n>.
  virtual void EnableCalibrationStep(int32_t n) = 0;
  // Complete: okbtn and savebtn enabled, cancelbtn disabled.
  virtual void CalibrationComplete() = 0;
  // Shows it modally and frees it when its modal loop ends.
  virtual void ShowCalibration() = 0;

  // TManJoyPanel, made with the texts of form 11; stopbtn disabled, endebtn enabled.
  virtual void CreatePanel() = 0;
  virtual void SetPanelModeText(const std::string& text) = 0;  // Label1, Windows-1252
  // Axis 0..2: the machine and the workpiece position, "%6.3f" each.
  virtual void SetPanelPosition(int32_t axis, const std::string& machine, const std::string& workpiece) = 0;
  // Moving: stopbtn enabled and endebtn disabled; else the other way round.
  virtual void SetPanelMoving(bool moving) = 0;
  // Shows it modally; returns when it is closed (it is freed afterwards).
  virtual void ShowPanel() = 0;
  // Ends its modal loop with modal result 1.
  virtual void ClosePanel() = 0;
  virtual void FreePanel() = 0;
};

// Records each call. A shown window stays open while whileOpen runs (the
// test's stand-in for the modal loop, in which the ticks go on); without it
// the window closes at once.
class TRecordingJoystickWindows final : public TJoystickWindows {
 public:
  void CreateCalibration() override;
  void EnableCalibrationStep(int32_t n) override;
  void CalibrationComplete() override;
  void ShowCalibration() override;
  void CreatePanel() override;
  void SetPanelModeText(const std::string& text) override;
  void SetPanelPosition(int32_t axis, const std::string& machine, const std::string& workpiece) override;
  void SetPanelMoving(bool moving) override;
  void ShowPanel() override;
  void ClosePanel() override;
  void FreePanel() override;

  // "create calibration", "calibration step 2", "panel mode Position anfahren", ...
  const std::vector<std::string>& Events() const { return events_; }
  const std::string& ModeText() const { return modeText_; }
  // "machine|workpiece" of axis 0..2.
  const std::string& Position(int32_t axis) const { return positions_[axis]; }
  bool Moving() const { return moving_; }
  void Clear();

  std::function<void()> whileOpen;

 private:
  std::vector<std::string> events_;
  std::string modeText_;
  std::string positions_[3];
  bool moving_ = false;
};

// The windows in use: the installed ones, else a process-wide recording stand-in.
TJoystickWindows& JoystickWindows();
TRecordingJoystickWindows& RecordingJoystickWindows();
// Installs the windows (not owned); nullptr restores the recording stand-in.
void SetJoystickWindows(TJoystickWindows* windows);
