// The progress windows in use, and the recording stand-in.
#include "core/seams/progress_window.h"

#include "core/seams/seam.h"

namespace {

TSeam<TProgressWindows, TRecordingProgressWindows>& Seam() {
  static TSeam<TProgressWindows, TRecordingProgressWindows> seam;
  return seam;
}

}  // namespace

void TRecordingProgressWindows::MakeSplash(const std::string& picturePath, int32_t width, int32_t height,
                                           const char* status) {
  events_.push_back("splash " + std::to_string(width) + "x" + std::to_string(height) + " " + picturePath);
  exists_ = true;
  // A new window replaces the earlier one and starts hidden, even if that one was shown.
  shown_ = false;
  text_ = status;
}

void TRecordingProgressWindows::MakeMoveMessage(const char* message) {
  events_.push_back(std::string("message ") + message);
  exists_ = true;
  shown_ = false;
  text_ = message;
}

void TRecordingProgressWindows::SetText(const char* text) {
  events_.push_back(std::string("text ") + text);
  text_ = text;
}

void TRecordingProgressWindows::ShowModal() {
  events_.push_back("show");
  // Without a window made before, the call is recorded but nothing counts as shown.
  shown_ = exists_;
}

// The text outlives the window; only Clear empties it.
void TRecordingProgressWindows::Close() {
  events_.push_back("close");
  exists_ = false;
  shown_ = false;
}

void TRecordingProgressWindows::Clear() {
  events_.clear();
  exists_ = shown_ = false;
  text_.clear();
}

TRecordingProgressWindows& RecordingProgressWindows() { return Seam().Fallback(); }
TProgressWindows& ProgressWindows() { return Seam().Get(); }
void SetProgressWindows(TProgressWindows* windows) { Seam().Install(windows); }
