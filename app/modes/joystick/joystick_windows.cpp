// The joystick modes' windows in use, and the recording stand-in.
#include "modes/joystick/joystick_windows.h"

#include "core/seams/seam.h"

namespace {

TSeam<TJoystickWindows, TRecordingJoystickWindows>& Seam() {
  static TSeam<TJoystickWindows, TRecordingJoystickWindows> seam;
  return seam;
}

}  // namespace

void TRecordingJoystickWindows::CreateCalibration() { events_.push_back("create calibration"); }

void TRecordingJoystickWindows::EnableCalibrationStep(int32_t n) {
  events_.push_back("calibration step " + std::to_string(n));
}

void TRecordingJoystickWindows::CalibrationComplete() { events_.push_back("calibration complete"); }

void TRecordingJoystickWindows::ShowCalibration() {
  events_.push_back("show calibration");
  // What whileOpen calls lands between the two events, as during a modal loop; an empty function
  // is skipped, since calling it would throw.
  if (whileOpen) whileOpen();
  events_.push_back("calibration closed");
}

void TRecordingJoystickWindows::CreatePanel() {
  events_.push_back("create panel");
  // Reset without an event, so a new panel's first SetPanelMoving(true) is recorded.
  moving_ = false;
}

void TRecordingJoystickWindows::SetPanelModeText(const std::string& text) {
  if (text != modeText_) events_.push_back("panel mode " + text);
  modeText_ = text;
}

void TRecordingJoystickWindows::SetPanelPosition(int32_t axis, const std::string& machine, const std::string& workpiece) {
  // Only the latest pair is kept; other axes would index outside the array.
  if (axis >= 0 && axis < 3) positions_[axis] = machine + "|" + workpiece;
}

void TRecordingJoystickWindows::SetPanelMoving(bool moving) {
  if (moving != moving_) events_.push_back(std::string("panel moving ") + (moving ? "1" : "0"));
  moving_ = moving;
}

void TRecordingJoystickWindows::ShowPanel() {
  events_.push_back("show panel");
  if (whileOpen) whileOpen();
  events_.push_back("panel closed");
}

void TRecordingJoystickWindows::ClosePanel() { events_.push_back("close panel"); }

void TRecordingJoystickWindows::FreePanel() { events_.push_back("free panel"); }

// Drops whileOpen too, so set it again afterwards.
void TRecordingJoystickWindows::Clear() { *this = TRecordingJoystickWindows(); }

TJoystickWindows& JoystickWindows() { return Seam().Get(); }
TRecordingJoystickWindows& RecordingJoystickWindows() { return Seam().Fallback(); }
void SetJoystickWindows(TJoystickWindows* windows) { Seam().Install(windows); }
