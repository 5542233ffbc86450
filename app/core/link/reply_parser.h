// Link supervision and the receive side: keep-alive, reconnect polling, the
// receive ring, and the parse of event bytes, key codes, position lines and
// reply lines into flags the program states read. Also the key queue.
#pragma once

#include <cstdint>

// Event flags: set here, cleared by the state that waits for them.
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
extern int32_t gReportedElement;  // "@N"
extern int32_t gControllerError;  // "*"; 21 is stored as 0

// Link supervision.
extern uint8_t gOffline;
extern int32_t gLastReplyTime;
extern int32_t gLastOfflinePoll;

// Flags that make homing, manual jogging and the job set-up send their
// controller settings again (set on going online and on loading parameters).
extern uint8_t gResendHomingSetup;
extern uint8_t gResendManualSpeeds;
extern uint8_t gResendToolSpeeds[4];
// Cleared when the link goes offline.
extern uint8_t gJobFeaturesEnabled;

// The code NextKey returned last (0 when none waited).
extern int32_t gLastKey;

// One pass of supervision, receive and parse; never waits.
void PollController();
// The last reply line: up to 100 characters, CR, NUL.
const char* LastReply();
// gCommandNumber := 2 and push psCommand: the connect sequence.
void StartConnect();
void GoOnline();
void GoOffline();
// Status-bar panel 2: "steht" for 0, "läuft" for 1.
void ShowMotionStatus(int32_t moving);

bool KeyAvailable();
int32_t NextKey();
void UngetKey(int32_t code);
void ClearKeys();

// Back to the state at program start (offline, empty ring and queues).
void ResetReplyParser();
