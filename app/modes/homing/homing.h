// Homing, program state psHoming: drives the axes onto their reference
// switches so that machine positions become absolute. HomingStep runs one
// sub-step per tick: the reference set-up when it must be sent again, the
// homing macros 5 and 6 before and after, the 4th axis before or after the
// others, one homing command for X, Y and Z in the order of parameter RR, the
// optional position check, the reference positions, and the end that marks the
// machine referenced and may start the move to the start position. Offline the
// homing is simulated. Positions are micrometres, times gMsClock milliseconds.
#pragma once

#include <cstdint>

#include "core/seams/mode_control.h"  // gPositionCheckMode
#include "modes/shared/line_list.h"

// Current sub-step; 0 when no homing runs.
extern int32_t gHomingSubStep;
// The set-up lines and the reference positions, one per reply.
inline constexpr int32_t kHomingLineCount = 30;
extern char gHomingLines[kHomingLineCount][kModeLineSize];
extern int32_t gHomingLineIndex;
// The progress window waits to be shown by ShowHomingProgress.
extern uint8_t gHomingWindowRequest;
// Position differences X, Y, Z, 4th axis in steps from the controller's
// configuration value 17.
extern int32_t gHomingDifferences[4];

// The step of psHoming.
void HomingStep();
// A pending controller error (gControllerError) while a homing runs: limit
// switches and a machine that is not ready stop it ("@S") and end it
// unreferenced, other errors are only shown. The end of every step.
void TakeHomingControllerError();
// The controller error a macro the homing runs ended on (before the axes
// are homed, or after): the macro has stopped and switched off what it
// switched on. The homing shows the error (a limit switch's and a machine
// not ready's after "@S") and ends unreferenced whatever the error, as what
// the macro was to do around the reference run was not done (a job that
// waited for it then refuses to start unreferenced).
void TakeHomingMacroControllerError();
// Time-out in ms: a sub-step unchanged for longer (strictly) gives error 100
// and sub-step 9, which polls until the homing event comes; 0 re-arms.
void HomingWatchdog(int32_t timeout_ms);
// Stop, Esc and the hood: a simulated homing ends at once; a homing on the
// machine stops it with "@B" and waits for standstill.
void AbortHoming();
// Display-timer companion: shows the progress window when the step asked.
void ShowHomingProgress();
// Key timer: the keypad's stop and esc keys abort the homing.
void HomingKeys();

// No homing running; for tests and start.
void ResetHoming();
