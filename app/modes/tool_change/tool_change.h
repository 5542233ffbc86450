// Tool change and tool-length measuring, program state psToolChange: puts the
// tool in the spindle back into its slot of the ten-slot changer, takes
// another one, and measures tool lengths on the fixed tool-length sensor. The
// tool-change window and the job runner (a job that measures its tool, requests
// 41 to 50) set gToolChangeRequest and push the state. ToolChangeStep runs one
// sub-step per tick; the event macros 11 to 16 bracket the changes and the
// measurements. Positions are micrometres, times gMsClock milliseconds.
#pragma once

#include <cstdint>

// The requests (gToolChangeRequest); tool n is added to the first three.
enum TToolChangeRequest : int32_t {
  tcRelease = 1,       // put the tool in the spindle back
  tcMeasureBase = 10,  // 11..20: measure tool n
  tcGrabBase = 30,     // 31..40: take tool n
  tcJobMeasureBase = 40,  // 41..50: measure the job's active tool inside the job
};

// Current sub-step; 0 when no change runs.
extern int32_t gToolChangeStep;

// The step of psToolChange.
void ToolChangeStep();
// A pending controller error (gControllerError) while a change runs: shown,
// and the change stopped and ended (after a limit switch "@S" first and
// unreferenced). The end of every step, and a macro the change ran that
// ended on the error.
void TakeToolChangeControllerError();
// Stop of the tool-change window or of the measurement window, Esc, the hood:
// stops the machine, waits for standstill and ends; a measurement inside a
// job also cancels the job.
void AbortToolChange();
// Display-timer companion (ShowTimerW1): shows the measurement window of a
// job's measurement when the step asked.
void ShowToolChangeProgress();
// The tool in the spindle, or the tool being changed to or measured; the
// macro executor reads it while macro 14 runs.
int32_t CurrentChangeTool();
// Time-out in ms: a sub-step unchanged for longer (strictly) gives error 100
// and the change ends; 0 re-arms.
void ToolChangeWatchdog(int32_t timeout_ms);
// The speed set-up goes out again with the next change (the window was opened).
void ResetToolChangeSetup();

// No change running; for tests and start.
void ResetToolChange();
