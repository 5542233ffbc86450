// What the main window's display, key and start-up timers run. Program states
// never open modal windows inside a tick: they set a request flag, and a
// companion run by a 100 ms display timer shows the window. The companions of
// the later subsystems are installed here by them; an empty entry does
// nothing.
#pragma once

#include <cstdint>

struct TWindowCompanions {
  // ShowTimerW1, in this order.
  void (*ShowToolChangeProgress)() = nullptr;
  void (*ShowPendingMoveMessage)() = nullptr;
  // ShowTimerW2, after ShowCommandProgress, in this order.
  void (*ShowHomingProgress)() = nullptr;
  void (*ShowPositionMoveProgress)() = nullptr;
  void (*ShowPendingJobDialog)() = nullptr;
  void (*ShowSpecialForms)() = nullptr;
  void (*ShowJoystickCalibration)() = nullptr;
  void (*ShowJoystickPanel)() = nullptr;
  // KeyTimerW, every 50 ms: keypad codes become actions.
  void (*KeyTimerTimer)() = nullptr;
  // The stopwatch window, shown at start when parameter STOPUHR is on.
  void (*ShowStopwatch)() = nullptr;
};
extern TWindowCompanions gWindowCompanions;

// Display-timer intervals.
inline constexpr int32_t kShowTimer_ms = 100;
inline constexpr int32_t kKeyTimer_ms = 50;

// The handlers of ShowTimerW1, ShowTimerW2 and KeyTimerW.
void ShowTimerW1Timer();
void ShowTimerW2Timer();
void KeyTimerTimer();
// The stopwatch at start, when parameter STOPUHR is on.
void ShowStopwatchAtStart();
