// The macro executor: the step of program state psMacro, which runs the
// commands of the macro gMacroNumber names, either inside the controller's
// job mode (events of a job or tool change) or in its direct mode (program
// start and end, homing). Lengths are micrometres, times gMsClock milliseconds.
#pragma once

#include <cstdint>

#include "core/params/macro_file.h"

// Sub-step of the running macro (0 when none runs) and the step inside a
// multi-step command of the job mode (homing, probing; 0 between commands).
extern int32_t gMacroStep;
extern int32_t gMacroCmdStep;
extern TMacroNode* gMacroNode;
// gMsClock at the last send or wait start.
extern int32_t gMacroTime_ms;
extern int32_t gMacroOverrideKey;
// The job's output byte saved while probing.
extern int32_t gMacroSavedOutputs;
// Machine Z of the last probing minus the safety distance TLIFT.
extern int32_t gProbeLiftZ;
// Set when a macro homed the fourth axis.
extern uint8_t g4thAxisReferenced;

// One tick of psMacro.
void RunMacroStep();
// Ends a macro that waits in the job mode or runs in the direct mode (the
// direct mode stops the machine with "@B"); a probing is stopped and ends
// once the machine stands, and asked again while it waits for that, it
// gives the wait up (GiveUpStop, core/link/stop_watch.h); other sub-steps
// are left alone.
void CancelMacro();
// The macro may have a motion of its own running: it has begun its commands
// (what the state it serves may move answers for itself).
bool MacroMayMove();
// Watchdog: limit_ms 0 re-arms it for the current sub-step; above 0, a
// sub-step unchanged for longer gives error 100 (the link goes offline).
void CheckMacroTimeout(int32_t limit_ms);

// No macro running; for tests and start.
void ResetMacroExecutor();
