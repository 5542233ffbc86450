// The keyboard's NumLock toggle. The manual mode switches NumLock on while it
// runs, so that the numeric keypad gives the digit keys it jogs with, and puts
// it back afterwards. A Linux program cannot force NumLock: the stand-in only
// keeps what was asked, and the manual panel reads the keypad's arrow keys as
// its digits while NumLock is asked for.
//
// Seam: called by the manual mode and read by the manual panel; the recording
// stand-in serves in the program and in tests.
#pragma once

#include <string>
#include <vector>

class TKeyboardState {
 public:
  virtual ~TKeyboardState() = default;
  virtual bool NumLockOn() = 0;
  virtual void SetNumLock(bool on) = 0;
};

// Keeps the asked state; each change is an event ("numlock 1", "numlock 0").
class TRecordingKeyboardState final : public TKeyboardState {
 public:
  bool NumLockOn() override { return numLock_; }
  void SetNumLock(bool on) override;

  const std::vector<std::string>& Events() const { return events_; }
  void Clear();

 private:
  bool numLock_ = false;
  std::vector<std::string> events_;
};

TKeyboardState& KeyboardState();
TRecordingKeyboardState& RecordingKeyboardState();
// Installs a keyboard state (not owned); nullptr restores the recording stand-in.
void SetKeyboardState(TKeyboardState* state);
