// The watch over a stop: every stop has an end. A halt that leaves for the
// controller starts it, wherever it was sent from (the job's stop and its
// error sequence, a macro's cancel, the homing's abort, a mode's stop, the
// hood's); the controller's word that the machine stands ends it. A stop
// the controller still reports moving TOB after it left did not take: it is
// given up, whatever state waits for it.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/link/motion_stop.h"

// Where every line leaves (SendCommand), once it went out online: a halt
// ("@B", "@S", "$B", "!B" and the like) starts the watch unless one runs
// (the time counts from the first stop not yet confirmed); a move or a
// homing the program starts ends it, for the program moves on (a master
// command's Z correction is no new move).
void WatchSentLine(std::string_view line, bool sent);
// A stop the caller sent and waits for, counted from now unless one runs.
void WatchStop();

// The reply parser: a status reply ("@X") that reports the machine standing
// ends the watch; one that reports it moving more than TOB after the stop
// makes the stop overdue. So do two position replies of one axis that
// differ, both more than TOB after the stop (a wait that reads positions
// instead of the status, the manual jog's).
void TakeStatusReport(bool moving);
void TakePositionReport(int32_t axis, int32_t position);

// A stop waits for the controller's word that the machine stands.
bool StopUnconfirmed();

// Each state step (the dispatcher, before the step): an overdue stop is
// given up. The machine counts as unreferenced (where it stops is not
// known). Where a state that may move waits for it (MotionMayRun,
// core/link/link_loss.h), the link goes offline with error 100
// (ReportLinkBroken: the stop of whatever may still move, every output the
// program knows on switched off; a job the loss stopped ends and reports
// it), true then; a stop no state waits for any more (its state ended at
// once, the connect's own) switches every output off and leaves the link
// as it is.
bool SuperviseStop();

// A Stop asked for again while a stop waits: the stop goes out once more
// (its lines), every output the program knows on goes off at once
// (SwitchEveryOutputOff, core/link/link_loss.h), the machine counts as
// unreferenced, and the watch ends, so that nothing of this stop takes the
// link offline later. The state that waited then ends its wait; it sends no
// further stop of its own.
void GiveUpStop(TMotionStopLines lines = TMotionStopLines::Halt);

// How often a stop was given up since the program started: a state that
// sent its stop notes it, and a count that moved since tells its wait that
// the stop is over.
uint32_t StopsGivenUp();

// The link went offline or closed: no stop is watched (nothing waits for
// the controller's word any more). Also the program's start and the tests.
void ForgetStop();
