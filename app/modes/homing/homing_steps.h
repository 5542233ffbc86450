// What the files of the homing step share: its sub-step machinery, its line
// list and progress window, and the ways a homing ends.
#pragma once

#include "modes/shared/line_list.h"
#include "modes/shared/mode_progress.h"
#include "modes/shared/mode_steps.h"

// Where a wait that took too long goes (it polls the status until the
// homing event comes), the end of an abort offline, or of one whose stop
// got no answer (73), and the end of an abort whose stop was given up, its
// lines sent already (74); the abort on the machine runs from 80 to 84.
inline constexpr int32_t kHomingTimeoutSubStep = 9;
inline constexpr int32_t kHomingAbortOffline = 73;
inline constexpr int32_t kHomingStopGivenUp = 74;
inline constexpr int32_t kHomingAbort = 80;
inline constexpr int32_t kHomingAbortLast = 84;

TModeSteps& HomingSteps();
// Set when the homing started offline and is simulated (sub-steps 71, 72).
bool& HomingSimulated();
TLineList& HomingLineList();
TModeProgress& HomingProgress();

// Sub-step 0: the trace, the set-up lines when needed, the progress window.
void StartHoming();
// Sub-step 23: the reply to "&C17" as position differences.
void CheckHomingDifferences();

// The ends. The homing on an older controller ends when the event came (end
// A); otherwise after the reference positions (end B); offline after the
// simulated second (end C). The aborts end offline (sub-step 73) or after
// standstill (84); a refused homing (switch not free, controller error)
// leaves the machine unreferenced.
void EndOnOlderController();
void EndAfterReferencePositions();
void EndSimulation();
void EndAbortOffline();
// The stop was given up (core/link/stop_watch.h: TOB, or asked for again),
// its lines sent: the homing ends as an abort offline does, unreferenced,
// without a further stop.
void EndStopGivenUp();
void EndAbortAtStandstill();
void EndUnreferenced();
