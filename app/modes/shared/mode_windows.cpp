// The windows of the machine modes in use, and the recording stand-in.
#include "modes/shared/mode_windows.h"

#include "core/seams/seam.h"

namespace {

TSeam<TModeWindows, TRecordingModeWindows>& Seam() {
  static TSeam<TModeWindows, TRecordingModeWindows> seam;
  return seam;
}

}  // namespace

const char* ModeWindowName(TModeWindow window) {
  switch (window) {
    case TModeWindow::Homing: return "homing";
    case TModeWindow::PositionMove: return "position";
    case TModeWindow::ToolMeasure: return "measure";
  }
  return "";
}

void TRecordingModeWindows::ShowMoveWindow(TModeWindow window, const TMoveWindowText& text) {
  events_.push_back(std::string("show ") + ModeWindowName(window) + " " + text.caption + "|" + text.message);
  // The enum value is the index, so shown_ needs one element for each TModeWindow value.
  shown_[static_cast<int32_t>(window)] = true;
}

void TRecordingModeWindows::CloseMoveWindow(TModeWindow window) {
  // Logged even when the window was not shown, so a surplus close stays visible in the events.
  events_.push_back(std::string("close ") + ModeWindowName(window));
  shown_[static_cast<int32_t>(window)] = false;
}

void TRecordingModeWindows::SetToolWindowRunning(bool running) {
  events_.push_back(std::string("tool window running ") + (running ? "1" : "0"));
}

void TRecordingModeWindows::Clear() {
  events_.clear();
  for (bool& shown : shown_) shown = false;
}

TModeWindows& ModeWindows() { return Seam().Get(); }
TRecordingModeWindows& RecordingModeWindows() { return Seam().Fallback(); }
void SetModeWindows(TModeWindows* windows) { Seam().Install(windows); }
