// What the main window's display and start-up timers run. Program states
// never open modal windows inside a tick: they set a request flag, and a
// companion run by a 100 ms display timer shows the window. The companions
// belong to the job code, the machine modes and the windows and are reached
// through their seams (core/seams/). The key timer is the main window's own
// (ui/commands/key_timer.h).
#pragma once

#include <cstdint>

// Display-timer intervals.
inline constexpr int32_t kShowTimer_ms = 100;
inline constexpr int32_t kKeyTimer_ms = 50;

// The handlers of ShowTimerW1 (the tool change's and the job's move
// message) and ShowTimerW2 (the command, homing, position-move, job,
// service, joystick windows, in this order, then the external messages of a
// loaded job).
void ShowTimerW1Timer();
void ShowTimerW2Timer();
// The stopwatch at start, when parameter STOPUHR is on.
void ShowStopwatchAtStart();
