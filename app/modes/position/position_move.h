// Position moves, program state psPositionMove: drive the machine outside a job
// to a stored position (the zero point, the park position, the start position
// after homing or at the end of a job, a point clicked in the preview). The
// requester sets gPositionMoveRequest and pushes the state. PositionMoveStep
// sends the rapid speeds when needed, then up to four moves in a safe order
// (4th axis first when configured, Z up, X/Y, Z down, 4th axis last), each
// awaiting the controller's move-done event, reads the positions back
// (command 13) and ends 50 ms after closing its progress window. Offline the
// move is simulated. Positions are micrometres, times gMsClock milliseconds.
#pragma once

#include <cstdint>

#include "modes/shared/line_list.h"

// The requests (gPositionMoveRequest).
enum TPositionRequest : int32_t {
  prStartPosition = 0,  // by parameter SEP: zero point, park position or lifted zero point
  prZeroPointXY = 1,
  prZeroPointX = 2,
  prZeroPointY = 3,
  prZeroPointZ = 4,
  prParkPosition = 5,
  prLiftedZeroPoint = 6,
  prPreviewPoint = 7,
};

// Current sub-step; 0 = start.
extern int32_t gPositionMoveSubStep;
// The move lines in sending order of their slots: 4th axis, Z up, X/Y, Z down;
// an empty line is not sent.
inline constexpr int32_t kPositionMoveLineCount = 4;
enum TPositionMoveLine : int32_t { pl4thAxis = 0, plZUp = 1, plXY = 2, plZDown = 3 };
extern char gPositionMoveLines[kPositionMoveLineCount][kModeLineSize];
// The rapid speeds, one per reply; an empty line ends the list.
inline constexpr int32_t kPositionSpeedLineCount = 8;
extern char gPositionSpeedLines[kPositionSpeedLineCount][kModeLineSize];
extern int32_t gPositionSpeedIndex;
// The progress window waits to be shown by ShowPositionMoveProgress.
extern uint8_t gPositionWindowRequest;
// The preview's go-to point of request 7 (set by the preview).
extern int32_t gPreviewTargetX;
extern int32_t gPreviewTargetY;

// The step of psPositionMove.
void PositionMoveStep();
// Fills gPositionMoveLines for request 0..7 from the current machine
// position; any other request leaves every line empty.
void BuildPositionMove(int32_t request);
// Time-out in ms: a sub-step unchanged for longer (strictly) gives error 100
// and sub-step 30 (the window closes, the move ends); 0 re-arms.
void PositionMoveWatchdog(int32_t timeout_ms);
// Stop, Esc, the hood and controller errors: the simulation ends at once;
// a move on the machine is stopped with "@B", then the positions are read back.
void AbortPositionMove();
// Display-timer companion: shows the progress window when the step asked.
void ShowPositionMoveProgress();
// Key timer: the keypad's stop and esc keys abort the move.
void PositionMoveKeys();

// No move running; for tests and start.
void ResetPositionMove();
