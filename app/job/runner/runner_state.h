// The job runner's variables: the job states that more than one file names,
// the resume record, the element being handled and everything the states
// keep between ticks (gRunner). Lengths are micrometres (the fourth axis in
// its own units), times are gMsClock milliseconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/param_table.h"
#include "core/base/step_watchdog.h"
#include "core/params/key_modifiers.h"
#include "job/load/job_stream.h"

// Job states that more than one file names.
enum TJobStateNumber : int32_t {
  jsStart = 0,
  jsSetupSend = 3,
  jsCount = 5,
  jsProgressQuery = 20,
  jsBufferFull = 22,
  jsStop = 40,
  jsAbortEnd = 42,
  jsJobEnd = 43,
  jsEndOfStream = 46,
  jsIdleQuery = 47,
  jsStartChoice = 80,
  jsResumeToolChange = 81,
  jsResumeMacro = 82,
  jsToolMacro = 85,
  jsStreamStart = 86,
  jsStream2D = 100,
  jsPenUpMacro = 102,
  jsToolState2D = 106,
  jsPenDown2D = 107,
  jsPacing2D = 111,
  jsStream3D = 200,
  jsToolState3D = 206,
  jsStreamDin = 300,
  jsToolStateDin = 306,
  jsManualChange = 400,
  jsControllerError = 450,
  jsControllerErrorShown = 461,
  jsOffline = 500,
  jsOfflineStep = 502,
  jsOfflineQuery = 503,
  jsLinkLost = 504,
  jsRepeatOrFinish = 600,
  jsStopGivenUp = 607,
  jsChanger = 650,
  jsOverride = 700,
  jsPauseQuestion = 744,
  jsStandstill = 760,
};

// The controller-error sequence: its stop, the outputs off, the error shown.
inline bool InControllerErrorSequence(int32_t state) {
  return state >= jsControllerError && state <= jsControllerErrorShown;
}

// The machine state a stopped job leaves for its resume.
struct TJobResumeRecord {
  int32_t x, y, z, u;
  int32_t tool;
  int32_t outputByte;
  int32_t spindle;
  // The job stopped on the loss of the link, where the machine stood is
  // unknown: the resume takes X and Y (DIN/NCP also Z and U) from the walk
  // to the resume element, as for an arc begin; z is the stream's last Z.
  bool fromWalk;
};

// The element being handled, as the stream delivered it; x, y, z, u carry the
// macro offset once state 107 added it.
struct TRunnerElement {
  TStreamElement e;
  int32_t arcX, arcY, arcAngle;  // the stream's values of an arc begin, for the K line
  bool penUp;
  bool previousPenUp;
  // Where the path of a pen-down element starts when the 2-D stream
  // delivered no move there (UndeliveredPathStart).
  bool startUndelivered;
  int32_t start[2];
  bool HasTarget() const { return !(e.x == -1 && e.y == -1); }
};

struct TJobRunner {
  // Watchdog of CheckJobStateTimeout over gJobState.
  TStepWatchdog watchdog;
  int32_t stateTime_ms = 0;
  int32_t lastPollTime_ms = 0;
  int32_t commandsSincePoll = 0;
  int32_t jobTotal = 0;
  int32_t copyElements = 0;
  int32_t savedError = 0;
  int32_t overrideReturn = 0;
  // Z correction: the direction held now, the one handled last, and when.
  int32_t zDirection = 0;
  int32_t zDirectionHandled = 0;
  int32_t zStepTime_ms = 0;
  bool fullMove = true;
  int32_t spindleValue = 0;
  int32_t passIndex = 0;
  // A path goes back for its next pass: the element it goes back to (the move
  // to the path's start, made before the path's tool was selected) is read
  // with the path's tool, which a change back to the earlier tool would
  // otherwise take as a new path, over and over. 0 none.
  int32_t passTool = 0;
  int32_t feedSent = 0;
  // What the feed rows hold as this job set them (feed_rows.h): the working
  // row t + 20 of tool t at index t, and row 41; 0 not known.
  int32_t workingRowFeed[kToolCount + 1] = {};
  int32_t rapidRowFeed = 0;
  int32_t rapidSpeed[3] = {};
  // The 3-D stream took a speed element: its arcs run at the rapid speeds
  // the program stated, not at the machine's.
  bool programSpeeds = false;
  int32_t rotaryFeedMark = 0;
  int32_t rotaryFeedMemory = 0;  // the last "G9" speed of the DIN/NCP stream
  bool elementMarkers = false;
  bool resumePending = false;
  int32_t resumeTool = 0;
  bool moved = false;
  int32_t lastPos[4] = {};
  // X, Y, Z and the fourth axis where the stream had left the tool when a
  // tool change began, and whether the change may have moved the machine
  // away from there (no move of the stream since): the tool goes back before
  // it goes down.
  int32_t pathStart[4] = {};
  bool awayFromPath = false;
  TJobResumeRecord resumeRecord = {};
  // The resume point was left by the loss of the link: going on- or offline keeps it.
  bool resumeOutlivesLink = false;
  // The job's stop (state 40) or its error sequence's (450) went out and its
  // wait for standstill has not ended: a Stop asked for again gives it up.
  bool stopWaits = false;
  // HeldTickStops (core/link/link_loss.h) as the job's steps last saw it.
  uint32_t heldTickStops = 0;
  // Set-up lines (states 3 and 4) and the line list of states 605 and 606;
  // an empty line ends the list.
  std::vector<std::string> lines;
  int32_t lineIndex = 0;
  bool dialogRequest = false;
  bool moveMessageRequest = false;
  bool startTextShown = false;  // Label1 shows "Warten auf START..."
  int32_t offlineCounter = 0;
  int32_t returnState = 0;
  int32_t savedOutputByte = 0;
  int32_t changeActiveTool = 0;
  int32_t changeDisplayedTool = 0;
  TRunnerElement current = {};
  bool startFromInEffect = false;
  bool newJobLoaded = false;
  bool endTickLoop = false;  // a state pushed psToolChange
  uint8_t outputByte = 0;
  // Outputs a sent byte switched on (the collet aside) whose line the
  // controller may not have run yet, and the element count its "@N" reaches
  // once it has: a stop drops the lines that wait, so such an output may
  // still be off. Known run once a progress reply reaches the count (with
  // element marks; without them it stays unknown).
  uint8_t outputsOnUnconfirmed = 0;
  int32_t outputsOnRunAtCount = 0;
  uint8_t outputsSent = 0;  // the byte the job sent last
  // The controller's element counter as the job last set it ("@N n"), less
  // the marks sent before: the count a mark sent now brings it to, less one.
  int32_t elementCountBase = 0;
  TKeyModifiers keyModifiers;
  int32_t savedZeroPoints[4] = {};
  // Tangential knife: angle (radians), position (fourth-axis units), lifted,
  // state, the two thresholds and, with DREH360, the angle limits.
  double knifeAngle = 0.0;
  int32_t knifePosition = 0;
  bool knifeLifted = false;
  int32_t knifeState = 0;
  double knifeThreshold[2] = {};
  double knifeLimit[2] = {};
};
extern TJobRunner gRunner;
