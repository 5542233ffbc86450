// PositionMoveStep: the sub-steps of a position move, one per tick, the
// simulation offline, the abort and the controller errors.
#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/commands/command_sequencer.h"
#include "core/link/controller_caps.h"
#include "core/link/serial_link.h"
#include "core/link/stop_watch.h"
#include "core/params/param_files.h"
#include "core/program/dispatcher.h"
#include "core/program/hood_interlock.h"
#include "core/seams/ui_texts.h"
#include "job/runner/job_terms.h"
#include "job/runner/send_and_wait.h"
#include "modes/position/position_move.h"
#include "modes/position/position_steps.h"
#include "modes/shared/mode_keys.h"

int32_t gPositionMoveSubStep = 0;
char gPositionSpeedLines[kPositionSpeedLineCount][kModeLineSize] = {};
int32_t gPositionSpeedIndex = 0;
uint8_t gPositionWindowRequest = 0;

namespace {

constexpr int32_t kClosing = 30;
constexpr int32_t kClosingPause = 31;
constexpr int32_t kReadBack = 41;
constexpr int32_t kAbort = 45;
constexpr int32_t kSimulate = 46;
constexpr int32_t kSimulation = 47;
constexpr int32_t kSimulation_ms = 2000;
constexpr int32_t kClosingPause_ms = 50;
// UI text table 4: the window's messages; table 5: its caption.
constexpr int32_t kZeroPointText = 1;
constexpr int32_t kParkText = 15;
constexpr int32_t kTargetText = 16;
constexpr int32_t kMessageCaption = 4;

// Where no move runs: the set-up before the first move line, the simulation
// offline.
constexpr TSubStepRange kStanding[] = {{0, 4}, {kSimulate, kSimulation}};
TModeSteps gSteps(gPositionMoveSubStep, kClosing, kStanding);
TLineList gSpeedList(gPositionSpeedLines, gPositionSpeedIndex);
TModeProgress gProgress(TModeWindow::PositionMove, gPositionWindowRequest);

// What the running move began with: its request, whether a move line went
// out, and whether it was aborted (no further move may start then).
struct TRunningMove {
  int32_t request = 0;
  bool moveSent = false;
  bool aborted = false;
};
TRunningMove gRun;

// Request 0 moves to the start position that SEP chooses: 1 the zero point,
// 2 the park position, 3 the lifted zero point; 0 none.
int32_t StartPositionRequest() {
  switch (Param(param::SEP)) {
    case 1: return prStartPosition;
    case 2: return prParkPosition;
    case 3: return prLiftedZeroPoint;
    default: return -1;
  }
}

const char* WindowMessage(int32_t request) {
  const int32_t sep = Param(param::SEP);
  if ((request == prStartPosition && (sep == 1 || sep == 3)) || request == prZeroPointXY) {
    return UiText(6, kZeroPointText);
  }
  if ((request == prStartPosition && sep == 2) || request == prParkPosition) return UiText(6, kParkText);
  return UiText(6, kTargetText);
}

void FillSpeedLines() {
  gSpeedList.Clear();
  gSpeedList.Append("@M0\r");
  auto speedLine = [](int32_t number, int32_t slot) {
    TParamEntry& speed = gParamTable[number];
    if (speed.value != speed.sentValue) gSpeedList.Append(Format("#E%d,%d,30\r", slot, speed.value));
    speed.sentValue = speed.value;
  };
  speedLine(param::GEX, 1);
  speedLine(param::GEY, 2);
  speedLine(param::GEZ, 3);
  if (gHas4thAxis) speedLine(param::X4GE, 7);
}

void Start() {
  ProtocolNote("Position move");
  gSteps.Reset();
  gSteps.Watchdog(0);
  gReplyArrived = gEvHomingDone = 0;
  const int32_t request = gPositionMoveRequest;
  gRun = TRunningMove{};
  gRun.request = request;
  gProgress.Request({UiText(5, kMessageCaption), WindowMessage(request)});
  BuildPositionMove(request == prStartPosition ? StartPositionRequest() : request);
  gPositionMoveRequest = 0;
  if (gResendMoveSpeeds) {
    FillSpeedLines();
    gResendMoveSpeeds = 0;
    gSteps.GoTo(1);
  } else {
    gSteps.GoTo(3);
  }
  if (gOffline) gSteps.GoTo(kSimulate);
}

// Sends a move line when it is wanted and not empty, and goes to its reply
// sub-step; otherwise to skipSubStep.
void SendMove(int32_t line, bool wanted, int32_t replySubStep, int32_t skipSubStep) {
  if (!wanted || gPositionMoveLines[line][0] == '\0') {
    gSteps.GoTo(skipSubStep);
    return;
  }
  // The hood's opening aborts a move under way; a hood that was open already
  // (whoever asked for the move) lets none start. No move runs here (the
  // one before has ended): the positions are read back and the move ends.
  if (!HoodAllows()) {
    if (!gRun.aborted) ShowError(kHoodOpenError, 0, nullptr);
    gRun.aborted = true;
    gSteps.GoTo(kReadBack);
    return;
  }
  gEvMoveDone = gPositionArrived = 0;
  gSteps.ClearAndSend(gPositionMoveLines[line]);
  gRun.moveSent = true;
  gSteps.GoTo(replySubStep);
}

void AwaitMoveReply(int32_t next) {
  if (!gSteps.AwaitReply()) return;
  gReplyArrived = 0;
  gSteps.GoTo(next);
}

void AwaitMoveDone(int32_t next) {
  if (gEvMoveDone) gSteps.GoTo(next);
}

bool Moves4thAxis(int32_t order) { return gHas4thAxis && Param(param::X4NULLREIHE) == order; }

// The simulation ends where the request leads; request 0 where SEP says.
void EndSimulation() {
  if (gRun.request == prStartPosition) {
    const int32_t sep = Param(param::SEP);
    if (sep == 1 || sep == 3) {
      gMachinePos[0] = Param(param::UX);
      gMachinePos[1] = Param(param::UY);
      gMachinePos[2] = Param(param::UZ);
      if (sep == 3) gMachinePos[2] = Saturate32(int64_t{gMachinePos[2]} - Param(param::TLIFT));
      if (gMachinePos[2] < 0) gMachinePos[2] = 0;
    } else if (sep == 2) {
      gMachinePos[0] = Param(param::PX);
      gMachinePos[1] = Param(param::PY);
      gMachinePos[2] = Param(param::PZ);
    }
  } else {
    const TPositionTarget& target = BuiltTarget();
    for (int32_t axis = 0; axis < 4; ++axis) {
      if (target.moves[axis]) gMachinePos[axis] = target.position[axis];
    }
  }
  ShowMotionStatus(0);
}

void RunSubStep(int32_t subStep) {
  switch (subStep) {
    case 0: Start(); return;
    case 1: gSpeedList.SendCurrent(gSteps, 2); return;
    case 2: gSpeedList.AdvanceOnReply(gSteps, 1, 3); return;
    case 3:
      gSteps.ClearAndSend("@M1\r");
      gSteps.GoTo(4);
      return;
    case 4:
      if (!gSteps.AwaitReply() || gPositionWindowRequest) return;
      gReplyArrived = 0;
      gSteps.GoTo(10);
      return;
    case 10:
      ShowMotionStatus(1);
      SendMove(pl4thAxis, Moves4thAxis(0), 11, 13);
      return;
    case 13:
      ShowMotionStatus(1);
      SendMove(plZUp, true, 14, 16);
      return;
    case 16: SendMove(plXY, true, 17, 19); return;
    case 19: SendMove(plZDown, true, 20, 22); return;
    // After an abort no further move starts: straight to the read-back.
    case 22: SendMove(pl4thAxis, Moves4thAxis(1) && !gRun.aborted, 23, kReadBack); return;
    case 11: case 14: case 17: case 20: case 23: AwaitMoveReply(subStep + 1); return;
    case 21:
      // The stop's wait for the move-done event: given up by the stop's
      // watch (TOB, the link offline), nothing more to read back.
      if (gSteps.StopGivenUp()) {
        gSteps.GoTo(kClosing);
        return;
      }
      if (gEvMoveDone) gSteps.StandstillSeen();
      AwaitMoveDone(subStep + 1);
      return;
    case 12: case 15: case 18: AwaitMoveDone(subStep + 1); return;
    case 24: AwaitMoveDone(kReadBack); return;
    case kReadBack:
      ShowMotionStatus(0);
      gSteps.GoTo(42);
      PushCommand(cmdReadAllPositions);
      return;
    case 42: gSteps.GoTo(kClosing); return;
    case kClosing:
      gProgress.Close();
      gSteps.MarkTime();
      gSteps.GoTo(kClosingPause);
      return;
    case kClosingPause:
      if (!gSteps.WaitedAtLeast(kClosingPause_ms)) return;
      gPositionMoveSubStep = 0;
      ProtocolNote("Position move end");
      StateStackOp(soPop);
      // A job that waited for the move goes on in this tick.
      RunStateStep();
      return;
    case kAbort: {
      // A stop asked for again while the first one waits for the move-done
      // event (a controller that never sends it) waits no longer: given up
      // at once, every output off (GiveUpStop).
      const bool stoppedBefore = gRun.aborted;
      gRun.aborted = true;
      gReplyArrived = 0;
      if (stoppedBefore && gSteps.StopPending()) {
        gSteps.StandstillSeen();
        GiveUpStop();
      } else {
        gSteps.ClearAndSend("@B\r");
        // The move's end is waited for (21): that wait is the stop's.
        if (gRun.moveSent && !stoppedBefore && !gOffline) gSteps.StopSent();
      }
      // Without a move on its way no move-done event will come; nor through
      // a link that went offline, and nothing could be read back.
      if (gOffline) {
        gSteps.GoTo(kClosing);
      } else {
        gSteps.GoTo(gRun.moveSent && !stoppedBefore ? 21 : kReadBack);
      }
      return;
    }
    case kSimulate:
      gSteps.MarkTime();
      ShowMotionStatus(1);
      gSteps.GoTo(kSimulation);
      return;
    case kSimulation:
      if (!gSteps.WaitedAtLeast(kSimulation_ms)) return;
      EndSimulation();
      gSteps.GoTo(kClosing);
      return;
    default: return;
  }
}

bool IsLimitSwitchError(int32_t error) { return (error >= 32 && error <= 39) || error == 62 || error == 63; }

void TakeControllerError() {
  const int32_t error = gControllerError;
  gControllerError = 0;
  if (IsLimitSwitchError(error)) {
    SendCommand(Link(), "@S\r");
    ShowError(kControllerErrorBase + error, 0, nullptr);
    gSteps.GoTo(kReadBack);
    gMachineReferenced = 0;
    return;
  }
  SendCommand(Link(), "@B\r");
  AbortPositionMove();
  ShowError(kControllerErrorBase + error, 0, nullptr);
}

}  // namespace

TModeSteps& PositionMoveSteps() { return gSteps; }
TModeProgress& PositionMoveProgress() { return gProgress; }

void PositionMoveStep() {
  RunSubStep(gPositionMoveSubStep);
  if (gControllerError != 0 && gPositionMoveSubStep != 0) TakeControllerError();
}

void PositionMoveWatchdog(int32_t timeout_ms) { gSteps.Watchdog(timeout_ms); }

void AbortPositionMove() {
  const int32_t subStep = gPositionMoveSubStep;
  if (subStep == kSimulation) {
    gSteps.MarkTimeAgo(kSimulation_ms);
    return;
  }
  // Not started yet, or closing: nothing to stop.
  if (subStep == 0 || subStep == kClosing || subStep == kClosingPause) return;
  gPositionMoveSubStep = kAbort;
}

void ShowPositionMoveProgress() { gProgress.Show(); }

void PositionMoveKeys() {
  const int32_t code = TakeModeKey();
  if (code != 0 && IsStopKey(code)) AbortPositionMove();
}

void ResetPositionMove() {
  gPositionMoveSubStep = 0;
  BuildPositionMove(-1);
  gSpeedList.Clear();
  gPositionWindowRequest = 0;
  gPreviewTargetX = gPreviewTargetY = 0;
  gSteps.Reset();
  gProgress.Reset();
  gRun = TRunningMove{};
}
