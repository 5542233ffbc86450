// The progress windows of the machine modes.
#include "modes/shared/mode_progress.h"

// Hands window requests from the mode's step to the companion through the shared flag.
void TModeProgress::Request(const TMoveWindowText& text) {
  text_ = text;
  asked_ = true;
  shown_ = false;
  request_ = 1;
}

void TModeProgress::Close() {
  request_ = 0;
  const bool shown = shown_;
  asked_ = shown_ = false;
  if (shown) ModeWindows().CloseMoveWindow(window_);
}

void TModeProgress::Show() {
  if (!request_) return;
  request_ = 0;
  if (!asked_) return;
  // Set first because the modal call blocks; a Close during it must find the window shown.
  shown_ = true;
  ModeWindows().ShowMoveWindow(window_, text_);
}

void TModeProgress::Reset() {
  request_ = 0;
  asked_ = shown_ = false;
  text_ = {};
}
