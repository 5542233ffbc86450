// HomingStep: the sub-steps of a homing, one per tick, and the controller
// errors that stop it.
#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/link_loss.h"
#include "core/link/reply_parser.h"
#include "core/link/serial_link.h"
#include "core/link/stop_watch.h"
#include "core/base/protocol_trace.h"
#include "core/params/macro_file.h"
#include "core/params/param_files.h"
#include "job/load/job_loader.h"
#include "job/runner/job_terms.h"
#include "job/runner/macros/macro_executor.h"
#include "job/runner/send_and_wait.h"
#include "modes/homing/homing.h"
#include "modes/homing/homing_steps.h"

namespace {

constexpr int32_t kStatusPollEvery_ms = 300;
constexpr int32_t kSimulation_ms = 1000;
// The controller reports the end of the homing itself from this version on.
constexpr int32_t kHomingEndVersion = 12000;

// The controller's homing commands by axis order RR.
constexpr const char* kHomingLines[] = {"$HZXY\r", "$HZYX\r", "$HXYZ\r", "$HXZY\r",
                                        "$HYXZ\r", "$HYZX\r", "$HXY\r",  "$HYX\r"};

const char* HomingLine() {
  const int32_t order = Param(param::RR);
  return order >= 0 && order <= 7 ? kHomingLines[order] : kHomingLines[0];
}

// The 4th axis is homed with the others when it has a reference switch and no
// tangential knife keeps it (unless the knife is switched on, SCHNENA 1).
bool Homes4thAxis(int32_t order) {
  return gHas4thAxis && gHas4thAxisReference && Param(param::X4RF) == order &&
         (!gTangentialKnife || Param(param::SCHNENA) == 1);
}
constexpr int32_t k4thAxisFirst = 0;
constexpr int32_t k4thAxisLast = 1;

bool WindowUp() { return !gHomingWindowRequest; }

void StartHoming4thAxis(int32_t next) {
  TModeSteps& steps = HomingSteps();
  gEvHomingDone = 0;
  steps.ClearAndSend("$HU\r");
  ShowMotionStatus(1);
  steps.GoTo(next);
}

void Take4thAxisHomed(int32_t next) {
  if (!gEvHomingDone) return;
  gMachinePos[3] = 0;
  g4thAxisReferenced = 1;
  HomingSteps().GoTo(next);
}

void RunMacroThenGoTo(int32_t event, int32_t next) {
  HomingSteps().GoTo(next);
  RunMacroIfDefined(event);
}

void WaitForHomingEvent() {
  TModeSteps& steps = HomingSteps();
  if (!gEvHomingDone) {
    if (steps.WaitedLongerThan(kStatusPollEvery_ms)) {
      SendCommand(Link(), "@X\r");
      steps.MarkTime();
    }
    return;
  }
  if (gLargeFileLevel == 0) gRedrawPreview = 1;
  if (gControllerVersion >= kHomingEndVersion) {
    steps.GoTo(35);
  } else {
    EndOnOlderController();
  }
}

void FillReferencePositions() {
  TLineList& lines = HomingLineList();
  lines.Clear();
  lines.Append("@M0\r");
  constexpr char kAxes[] = "XYZ";
  for (int32_t axis = 0; axis < 3; ++axis) {
    const int32_t position = Param(param::REFPOSX + axis);
    if (position == 0) continue;
    lines.Append(Format("#P%c,%d\r", kAxes[axis], position));
    gMachinePos[axis] = position;
  }
  lines.Append("@M1\r");
}

// Sub-steps 81 to 84: the stop's reply, one "@X", then the move-done event
// or the status the keep-alive asks for: the stop's watch
// (core/link/stop_watch.h) ends the wait at TOB.
void AwaitStandstillAfterStop(int32_t subStep) {
  TModeSteps& steps = HomingSteps();
  switch (subStep) {
    case 81:
      if (steps.AwaitReply()) steps.GoTo(82);
      return;
    case 82:
      if (!steps.AwaitReply()) return;
      steps.ClearAndSend("@X\r");
      steps.GoTo(83);
      return;
    case 83:
      if (!steps.AwaitReply()) return;
      if (LastReply()[2] == '0') gEvMoveDone = 1;
      steps.GoTo(84);
      return;
    default:
      // The stop's watch gave it up (the link offline with error 100); else
      // the move-done event, or a status that reported the machine standing
      // (it ended the watch), ends the wait.
      if (steps.StopGivenUp()) {
        steps.GoTo(kHomingStopGivenUp);
      } else if (gEvMoveDone || !StopUnconfirmed()) {
        steps.StandstillSeen();
        EndAbortAtStandstill();
      }
      return;
  }
}

void RunSubStep(int32_t subStep) {
  TModeSteps& steps = HomingSteps();
  TLineList& lines = HomingLineList();
  switch (subStep) {
    case 0: StartHoming(); return;
    case 1: lines.SendCurrent(steps, 2); return;
    case 2: lines.AdvanceOnReply(steps, 1, 3); return;
    case 3:
      if (!WindowUp()) return;
      steps.ClearAndSend("@M1\r");
      steps.GoTo(4);
      return;
    case 4:
      if (!gReplyArrived) return;
      steps.ClearAndSend("@D08\r");
      steps.GoTo(5);
      return;
    case 5:
      if (!steps.AwaitReply()) return;
      if (Param(param::REFFREI) != 0) {
        steps.ClearAndSend("@Y\r");
        steps.GoTo(6);
      } else {
        steps.GoTo(7);
      }
      return;
    case 6:
      if (!steps.AwaitReply()) return;
      if (LastReply()[3] == '0') {
        steps.GoTo(7);
      } else {
        ShowError(kOnReferenceSwitchError, 0, nullptr);
        EndUnreferenced();
      }
      return;
    case 7: RunMacroThenGoTo(kBeforeHomingMacro, 30); return;
    case 30:
      if (!gReplyArrived || !WindowUp()) return;
      if (Homes4thAxis(k4thAxisFirst)) {
        StartHoming4thAxis(31);
      } else {
        steps.GoTo(10);
      }
      return;
    case 31:
    case 36:
      if (steps.AwaitReply()) steps.GoTo(subStep + 1);
      return;
    case 32: Take4thAxisHomed(10); return;
    case 10:
      if (!steps.AwaitReply() || !WindowUp()) return;
      gEvHomingDone = 0;
      steps.ClearAndSend(HomingLine());
      ShowMotionStatus(1);
      steps.GoTo(8);
      return;
    case 8:
      if (!steps.AwaitReply()) return;
      steps.MarkTime();
      steps.GoTo(9);
      return;
    case 9: WaitForHomingEvent(); return;
    case 35:
      if (Homes4thAxis(k4thAxisLast)) {
        StartHoming4thAxis(36);
        return;
      }
      if (gHas4thAxis && !gHas4thAxisReference) g4thAxisReferenced = 1;
      steps.GoTo(20);
      return;
    case 37: Take4thAxisHomed(20); return;
    case 20: RunMacroThenGoTo(kAfterHomingMacro, 21); return;
    case 21:
      steps.ClearAndSend("@M0\r");
      steps.GoTo(22);
      return;
    case 22:
      if (!gReplyArrived) return;
      for (int32_t& difference : gHomingDifferences) difference = 0;
      steps.ClearAndSend("&C17\r");
      steps.GoTo(23);
      return;
    case 23:
      if (!gReplyArrived) return;
      CheckHomingDifferences();
      steps.ClearAndSend("@M1\r");
      steps.GoTo(24);
      return;
    case 24:
      if (!gReplyArrived) return;
      ProtocolNote("Reference move end");
      for (int32_t axis = 0; axis < 3; ++axis) gMachinePos[axis] = 0;
      steps.GoTo(Param(param::REFPOSX) == 0 && Param(param::REFPOSY) == 0 && Param(param::REFPOSZ) == 0 ? 28 : 25);
      return;
    case 25:
      FillReferencePositions();
      steps.GoTo(26);
      return;
    case 26: lines.SendCurrent(steps, 27); return;
    case 27: lines.AdvanceOnReply(steps, 26, 28); return;
    case 28: EndAfterReferencePositions(); return;
    case 71:
      steps.MarkTime();
      ShowMotionStatus(1);
      steps.GoTo(72);
      return;
    case 72:
      if (steps.WaitedAtLeast(kSimulation_ms)) EndSimulation();
      return;
    case kHomingAbortOffline: EndAbortOffline(); return;
    case kHomingStopGivenUp: EndStopGivenUp(); return;
    case 80:
      gReplyArrived = gEvMoveDone = 0;
      steps.ClearAndSend("@B\r");
      steps.StopSent();
      steps.GoTo(81);
      return;
    case 81:
    case 82:
    case 83:
    case 84:
      AwaitStandstillAfterStop(subStep);
      // A stop that got no answer, or a machine that did not come to a stand
      // within TOB: waiting for the homing event would not end either. The
      // homing ends as an abort offline does (stopped once more, unreferenced).
      if (steps.Current() == kHomingTimeoutSubStep) steps.GoTo(kHomingAbortOffline);
      return;
    default: return;
  }
}

// Limit switches and a machine that is not ready stop the homing; other
// errors are only shown, unless the box stopped the homing's motion.
bool StopsHoming(int32_t error) { return error == 14 || (error >= 32 && error <= 39) || error == 62 || error == 63; }

void TakeControllerError() {
  const int32_t error = gControllerError;
  gControllerError = 0;
  if (StopsHoming(error)) SendCommand(Link(), "@S\r");
  const uint32_t stopsBefore = HeldTickStops();
  ShowError(kControllerErrorBase + error, 0, nullptr);
  if (gHomingSubStep == 0) return;
  if (StopsHoming(error)) {
    EndUnreferenced();
  } else if (HeldTickStops() != stopsBefore) {
    // The box held the tick while the homing moved, and its motion was
    // stopped: the homing event will not come. It ends as stopped, unreferenced.
    AbortHoming();
  }
}

}  // namespace

void HomingStep() {
  RunSubStep(gHomingSubStep);
  TakeHomingControllerError();
}

void TakeHomingControllerError() {
  if (gControllerError != 0 && gHomingSubStep != 0) TakeControllerError();
}

void TakeHomingMacroControllerError() {
  if (gControllerError == 0 || gHomingSubStep == 0) return;
  const int32_t error = gControllerError;
  gControllerError = 0;
  if (StopsHoming(error)) SendCommand(Link(), "@S\r");
  ShowError(kControllerErrorBase + error, 0, nullptr);
  // The box's watch may have ended it already (the hood, the link).
  if (gHomingSubStep != 0) EndUnreferenced();
}
