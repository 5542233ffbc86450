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

void GoOnline();
// What the link going offline changes here. Called only by TakeLinkOffline
// (core/link/link_loss.h), which stops first whatever may move (a test holds
// every other caller off).
void GoOffline();
// Status-bar panel 2: "steht" for 0, "läuft" for 1.
void ShowMotionStatus(int32_t moving);

// Back to the state at program start: offline, nothing reported.
void ResetControllerStatus();

// A controller error that leaves the machine unreferenced (a limit switch, a
// lost step): the program forgets its reference at once.
void ForgetReferenceOnError(int32_t controllerError);
