// The joystick modes' windows in Qt (modes/joystick/joystick_windows.h): the
// calibration window and the jogging panel, each made by its state, shown
// modally through the dialog service and freed afterwards; and the poll timer
// of the main window's joystick.
#pragma once

#include "modes/joystick/joystick_windows.h"
#include "ui/dialogs/modal_slot.h"

class TQtJoystickWindows final : public TJoystickWindows {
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

 private:
  TModalSlot calibration_;
  TModalSlot panel_;
};

// The windows in use by the joystick modes; installed by InstallModeWindows.
TQtJoystickWindows& QtJoystickWindows();
// The main window's joystick polls on a Qt timer, as the component sets it.
void AttachJoystickPollTimer();
