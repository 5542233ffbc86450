// The progress window of a machine mode and its display-timer companion.
// Program states never open modal windows inside a tick: the step asks for
// the window and sets the mode's request flag; the companion, run by a 100 ms
// display timer, clears the flag, creates the window and shows it modally, and
// the ticks keep stepping the mode while it is open. The step waits until the
// flag is clear before it relies on the window, and closes it with modal
// result OK when it is done; a window closed before the companion came round
// is never shown.
#pragma once

#include <cstdint>

#include "modes/shared/mode_windows.h"

class TModeProgress {
 public:
  TModeProgress(TModeWindow window, uint8_t& requestFlag) : window_(window), request_(requestFlag) {}

  // The step: asks for the window with these texts.
  void Request(const TMoveWindowText& text);
  // The step: closes the window, or drops the request of one not shown yet.
  void Close();
  // The window was asked for and not closed yet.
  bool Open() const { return asked_; }

  // The companion: shows the window when the step asked for it; returns when
  // the window is closed again.
  void Show();

  void Reset();

 private:
  TModeWindow window_;
  uint8_t& request_;
  TMoveWindowText text_;
  bool asked_ = false;
  bool shown_ = false;
};
