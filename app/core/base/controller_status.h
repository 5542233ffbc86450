// What the controller last reported (event flags, position, motion and
// status, element counter, error) and whether the link is up. The reply
// parser only latches these; the program states read and clear them.
#pragma once

#include <cstdint>

// Event flags: set by the parser, cleared by the state that waits for them.
extern uint8_t gEvMoveDone;       // byte 1
extern uint8_t gEvJobSignal2;     // byte 2: the controller's buffer has room again
extern uint8_t gEvJobSignal3;     // byte 3: the controller's buffer is full
extern uint8_t gEvHomingDone;     // byte 4
extern uint8_t gEvProbeTouched;   // byte 6
extern uint8_t gEvProbeReleased;  // byte 7
extern uint8_t gHoodOpen;         // byte 8 sets, byte 9 clears
extern uint8_t gReplyArrived;
extern uint8_t gPositionArrived;

// What the controller reports.
extern int32_t gMachinePos[4];  // X, Y, Z, 4th axis in micrometres ("@P")
extern uint8_t gMachineMoving;
extern uint8_t gControllerBusy;
extern uint8_t gMachineReferenced;
// The controller reported the machine referenced since the link came up: its
// counted positions are the machine's in the coordinate system of the last
// homing or take-over. An error that unreferences the machine (a limit
// switch's stop) leaves them so; the link's loss does not (a controller that
// comes back may have restarted and counts from 0).
extern uint8_t gControllerCountsPositions;
extern int32_t gReportedElement;  // "@N"
extern int32_t gControllerError;  // "*"; 21 is stored as 0

// The link: offline until the connect sequence found a controller.
extern uint8_t gOffline;
// A connect sequence was started (StartConnect) and has not completed: the
// link may be online again (its first answer), but what the controller
// counts, holds and reports is not read back yet. Lines that act wait for
// it (core/link/offline_gate.h).
extern uint8_t gConnectPending;

// Flags that make homing, manual jogging and the job set-up send their
// controller settings again (set on going online and on loading parameters).
extern uint8_t gResendHomingSetup;
extern uint8_t gResendManualSpeeds;
extern uint8_t gResendToolSpeeds[4];
// Cleared when the link goes offline.
extern uint8_t gJobFeaturesEnabled;

// The protective hood opened (byte 8): the parser latches it, the dispatcher
// takes it once and stops what runs. A machine mode whose line the hood
// held back latches it too (TModeSteps::ClearAndSend): the mode stops as on
// the hood's opening.
void LatchHoodOpened();
bool TakeHoodOpened();
// A line of the running activity was held back because the link is lost
// (core/link/offline_gate.h): the activity outlived the loss and goes on
// with a controller that may be gone, or back restarted. The dispatcher
// takes it once and ends the activity that owns the motion before its next
// step.
void LatchLinkLost();
bool TakeLinkLost();
bool LinkLostLatched();

// What the program believes of the controller at the other end of the link,
// forgotten where the link is closed or opened (core/link/serial_link.h),
// and where a status shows that the controller restarted behind a link that
// stayed up (StatusShowsUnseenRestart): the controller there may be another,
// or the same restarted. Its count of the positions and its reference (read
// again by the connect's "@X"), what it reported moving or busy, every
// reply, position and event waited for, an error it reported, and what tells
// its restart (below). Positions shown stay as they are until the connect
// reads them back. The list, for the tests that walk it: ControllerBeliefs.
void ForgetControllerBeliefs();
struct TControllerBelief {
  const char* name;
  uint8_t* flag;    // or
  int32_t* number;  // whichever the belief is
};
struct TControllerBeliefs {
  const TControllerBelief* first;
  int32_t count;
};
TControllerBeliefs ControllerBeliefs();
// What the controller holds of what the program sent it (the homing set-up,
// the jog and tool speeds, the zero point and the offsets): sent again by
// the next state that needs it. Going online and a restart the link did not
// see forget it.
void ForgetControllerSettings();

// A controller that restarted while the link stayed up (its power cut for
// less than the keep-alive's silence) comes back unreferenced and counting
// from 0 where the machine stands, and nothing on the link says so but its
// status. It keeps its reference until a homing starts, a quick stop empties
// the step queue of a moving machine, the program clears it, or an error
// takes it (a limit switch, the stop input, a drive or step-output fault:
// ErrorUnreferences). Each of these that the controller met or the program
// sent explains the next loss a status reports (ExplainReferenceLoss) until
// a status asked after it (NoteStatusAsked, every "@X" that leaves) reports
// the reference held: a status answering a line sent before may still
// report it held. A homing explains it until its end (its event, an error
// that refuses or ends it, or a line that sets the reference:
// NoteHomingEnded), as it clears the reference only as it starts to move
// (ExplainReferenceLossByHoming). A
// quick stop explains it only while the machine moves
// (ExplainReferenceLossIfMoving), in the same way.
void ExplainReferenceLoss();
void ExplainReferenceLossByHoming();
void NoteHomingEnded();
void ExplainReferenceLossIfMoving();
void NoteStatusAsked();
// A status answered whose reply was never read (left out of the receive
// ring under a long box, a later one of the same reference bit repeating
// it): it counts as answered, so that what a cause explains still ends
// after the statuses asked before it, not hundreds later.
void NoteStatusAnswered();
// A status ("@X") reported the reference bit: true when it reports lost the
// reference that the last status reported held, and nothing explains it:
// the controller restarted.
bool StatusShowsUnseenRestart(bool referenced);
// What the last status reported of the reference (0 before any or after the
// link's close).
bool LastStatusReferenced();
// The controller errors that leave the machine unreferenced.
bool ErrorUnreferences(int32_t controllerError);

void GoOnline();
// What the link going offline changes here (the status bar: "offline", and
// the machine standing, ShowMotionStatus 0). Called only by TakeLinkOffline
// (core/link/link_loss.h), which stops first whatever may move (a test holds
// every other caller off).
void GoOffline();
// Status-bar panel 2: "steht" for 0, "läuft" for 1.
void ShowMotionStatus(int32_t moving);

// Back to the state at program start: offline, nothing reported.
void ResetControllerStatus();

// A controller error that leaves the machine unreferenced (ErrorUnreferences:
// a limit switch, a lost step): the program forgets its reference at once.
void ForgetReferenceOnError(int32_t controllerError);
