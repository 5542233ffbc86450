// The loss of the link while the machine may move: the one answer to "may a
// motion be running?" for every program state, and the best-effort stop that
// goes out before the link counts as offline (the keep-alive's silence, a
// reply watchdog's error 100; a failed write ends in the keep-alive's
// silence). A connection made again begins with its own stop.
#pragma once

#include <cstdint>

// Whether a motion may be running in program state `state`: the machine
// modes and the job answer for their states (their sub-step tables); a macro
// answers for itself and for the job it serves. Without a state: the current
// one, or below a command chain the state it was pushed above (the chain owns
// no motion, the job's moves go on while it runs).
bool MotionMayRun(int32_t state);
bool MotionMayRun();

// When a motion may run in the current state (below a command chain: the
// state it was pushed above), the stop through
// StopWhateverMoves (while the port is open): for the joystick's speed jog
// with the zero speeds; a running job also switches the spindle and its
// outputs off and keeps its resume point (StopJobOnLinkLoss); a macro of its
// own is cancelled (CancelMacro, which stops first).
void StopOnLinkLoss();
// The keep-alive found the controller silent: StopOnLinkLoss, then GoOffline.
void LoseLink();
// A reply watchdog expired: StopOnLinkLoss, then error 100 ("Verbindung
// abgebrochen", which takes the link offline).
void ReportLinkBroken();
