// The digitizing window's recording stand-in and the installed window.
#include "modes/digitize/digitize_window.h"

namespace {

TDigitizeWindow* gInstalled = nullptr;

}  // namespace

void TRecordingDigitizeWindow::Create() { events_.push_back("create"); }

// Returns at once instead of blocking until the window closes.
void TRecordingDigitizeWindow::ShowModal() {
  open_ = true;
  events_.push_back("show");
}

void TRecordingDigitizeWindow::Close() {
  // A second Close records no further event.
  if (!open_) return;
  open_ = false;
  events_.push_back("close");
}

void TRecordingDigitizeWindow::SetField(TDigitizeField field, double displayValue) {
  fields_[static_cast<int32_t>(field)] = displayValue;
}

void TRecordingDigitizeWindow::SetPosition(int32_t axis, const std::string& text) {
  if (axis >= 0 && axis < 3) positions_[axis] = text;
}

TRecordingDigitizeWindow& RecordingDigitizeWindow() {
  static TRecordingDigitizeWindow recording;
  return recording;
}

TDigitizeWindow& DigitizeWindow() { return gInstalled != nullptr ? *gInstalled : RecordingDigitizeWindow(); }

void SetDigitizeWindow(TDigitizeWindow* window) { gInstalled = window; }
