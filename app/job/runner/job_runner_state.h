// What the files of the job runner share: its variables, the job states by
// name, the sending and waiting conventions and the per-state step groups.
// Lengths are micrometres (the fourth axis in its own units), times are
// gMsClock milliseconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/param_table.h"
#include "job/runner/job_stream.h"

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
  jsOffline = 500,
  jsOfflineStep = 502,
  jsOfflineQuery = 503,
  jsRepeatOrFinish = 600,
  jsChanger = 650,
  jsOverride = 700,
  jsStandstill = 760,
};

// The machine state a stopped job leaves for its resume.
struct TJobResumeRecord {
  int32_t x, y, z, u;
  int32_t tool;
  int32_t outputByte;
  int32_t spindle;
};

// The element being handled, as the stream delivered it; x, y, z, u carry the
// macro offset once state 107 added it.
struct TRunnerElement {
  TStreamElement e;
  int32_t arcX, arcY, arcAngle;  // the stream's values of an arc begin, for the K line
  bool penUp;
  bool previousPenUp;
  bool HasTarget() const { return !(e.x == -1 && e.y == -1); }
};

struct TJobRunner {
  // Watchdog: state seen by the last CheckJobStateTimeout and when it was first seen.
  int32_t watchState = -1;
  int32_t watchTime_ms = 0;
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
  int32_t feedSent = 0;
  int32_t rapidSpeed[3] = {};
  int32_t rotaryFeedMark = 0;
  int32_t rotaryFeedMemory = 0;  // the last "G9" speed of the DIN/NCP stream
  bool elementMarkers = false;
  bool resumePending = false;
  int32_t resumeTool = 0;
  bool moved = false;
  int32_t lastPos[4] = {};
  TJobResumeRecord resumeRecord = {};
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
  bool altHeld = false;
  bool shiftHeld = false;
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

inline int32_t Param(int32_t number) { return gParamTable[number].value; }
// Per-tool parameter of tool 1..10 (first = the parameter of tool 1); 0 for
// any other tool number.
inline int32_t ToolParam(int32_t first, int32_t tool) { return tool >= 1 && tool <= 10 ? Param(first + tool - 1) : 0; }
// WW 1, 2 or 4: the tool is changed by hand or by the changer.
inline bool ToolChangeMode() {
  const int32_t mode = Param(param::WW);
  return mode == 1 || mode == 2 || mode == 4;
}
// A 64-bit sum of 32-bit values held at the ends of the 32-bit range.
inline int32_t Saturate32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// A tool number above 10 reduced by 10 until it is 10 or less.
int32_t ReduceTool(int32_t tool);

// --- Sending and waiting ---
// A command line or note of this program's own printf format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Sends a command line of this program's own printf format.
void SendLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// *Send*: clears gReplyArrived, sends the line and re-arms the watchdog.
void SendAwaited(const char* line);
// *On the reply*: true when a reply arrived; otherwise the watchdog runs with timeout_ms.
bool ReplyArrived(int32_t timeout_ms);
bool ReplyArrived();  // with TOP
// State time := now; the wait that follows starts here.
void StartWait();
// True on the first tick more than ms after the state time.
bool WaitedLongerThan(int32_t ms);
// *Override check*: a pending override request goes to state 700 and returns to selector.
bool OverrideCheck(int32_t selector);
// Runs macro n when it has commands: gMacroNumber := n, push psMacro.
bool RunMacroIfDefined(int32_t n);
void PushCommand(int32_t command);
// Position request 0: the park position.
void PushParkMove();
// The protocol trace and the session log.
void JobNote(const char* text);
void ShowStatusTool(int32_t tool);  // status panel 1, "%d"
void Stopwatch(int32_t command);    // only while the stopwatch is open
bool DialogBoxEnabled(const char* name);

// --- Terms of the streams ---
int32_t StreamState();  // 100, 200 or 300 by the data format
bool DinStream();       // data formats 3 and 6
int32_t SafeHeight();
int32_t ToolSpindleValue(int32_t tool);
// "D%d" with the spindle start group ("W" SZEIT, "I228").
void SendSpindleStart(int32_t value);
// "V1,X,Y" when |dy| < |dx| from (fromX, fromY), else "V2,X,Y".
void SendRapidXY(int32_t fromX, int32_t fromY, int32_t x, int32_t y);
void ShowProgress();
// The progress dialog as state 2 makes it; the dialog request is set.
void MakeJobDialog();
// The job end step after 603/606 and the abort end of state 42.
void EndJob();
void AbortEnd();
// What the stream does when NextJobElement reports the end of the job.
void EndOfStream(int32_t streamState);
// The end of each stream step: progress query, override or buffer-full pause.
void PaceStream(int32_t streamState);
// Knife position and angle from the machine's fourth axis (tool change to a knife tool).
void TakeKnifeFromMachine(int32_t tool);

// --- The states, by group; false for a state the group does not have ---
bool RunStartState(int32_t state);     // 0..5
bool RunResumeState(int32_t state);    // 80..86
bool RunPacingState(int32_t state);    // 20..23, 46..52
bool RunStream2DState(int32_t state);  // 100..111
bool RunEndState(int32_t state);       // 40..45, 450..461, 500..503, 600..606
bool RunToolState(int32_t state);      // 400..410, 650..666, 760..763
bool RunOverrideState(int32_t state);  // 700, 701, 740..744
bool RunStream3DState(int32_t state);   // 200..211
bool RunStreamDinState(int32_t state);  // 300..311

// A held Z-correction key becomes an override request every 50 ms, its
// release one more; the job runner and the macro executor call it each tick.
void StepZCorrection();

// Tool display of state 108 (the 3-D streams share it).
void ShowElementTool();
// The Y coordinate drives the fourth axis of a rotary engraving (state 109).
void RotaryEngravingMove(int32_t dx_um, int32_t dy_um);

// --- Tangential knife ---
// The direction (dx, dy) as a knife position in fourth-axis units; sets the
// knife state, angle and (without DREH360) position.
int32_t TangentialAngle(int32_t dx_um, int32_t dy_um);
// The knife's move lines of a 2-D element (state 109 with a knife tool).
void KnifeMove();
// Pen-down of a knife tool: "W10" and the turn into the direction (dx, dy).
void TurnKnifeForPenDown(int32_t dx_um, int32_t dy_um);
