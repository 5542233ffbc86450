// The keyboard's NumLock toggle in use, and the recording stand-in.
#include "modes/manual/keyboard_state.h"

#include "core/seams/seam.h"

namespace {

TSeam<TKeyboardState, TRecordingKeyboardState>& Seam() {
  static TSeam<TKeyboardState, TRecordingKeyboardState> seam;
  return seam;
}

}  // namespace

void TRecordingKeyboardState::SetNumLock(bool on) {
  if (on == numLock_) return;
  numLock_ = on;
  events_.push_back(on ? "numlock 1" : "numlock 0");
}

// Switches off without an event, so the next SetNumLock(true) is recorded again.
void TRecordingKeyboardState::Clear() {
  numLock_ = false;
  events_.clear();
}

TKeyboardState& KeyboardState() { return Seam().Get(); }
TRecordingKeyboardState& RecordingKeyboardState() { return Seam().Fallback(); }
void SetKeyboardState(TKeyboardState* state) { Seam().Install(state); }
