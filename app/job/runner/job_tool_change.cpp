// Tool changes inside a job: the manual change with its message (states 400
// to 410), the automatic changer (650 to 666) and the wait for standstill
// before new tool values (760 to 763).
#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/commands/command_sequencer.h"
#include "core/link/controller_caps.h"
#include "core/params/units.h"
#include "core/seams/ui_texts.h"
#include "job/model/data_format.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_windows.h"
#include "job/runner/runner_state.h"
#include "job/runner/send_and_wait.h"
#include "job/runner/job_terms.h"
#include "job/runner/shared_steps.h"
#include "job/runner/job_states.h"
#include "core/base/param_table.h"
#include "core/params/macro_file.h"
#include "core/base/job_outputs.h"

namespace {

constexpr int32_t kStandstillPoll_ms = 150;
constexpr int32_t kNewValuesPoll_ms = 50;
constexpr int32_t kSlotSensorInputBase = 200;

bool MeasureNewTool() { return Param(param::LAUTOMESS) != 0 && gToolSensorAvailable; }

// The tool is measured in psToolChange before the job goes on.
void PushMeasuring(int32_t tool) {
  gToolChangeRequest = tool + kMeasureToolRequest;
  StateStackOp(soPush, psToolChange);
  gRunner.endTickLoop = true;
}

int32_t ToolState() {
  const int32_t format = Param(param::SP);
  if (format == dfMultiCam3D || format == dfMultiCam2D) return jsToolState3D;
  if (DinStream()) return jsToolStateDin;
  return jsToolState2D;
}

void AfterToolChangeMacro() {
  if (Param(param::WW) != 0 && gMacroNumber == 0) RunMacroIfDefined(kAfterToolChangeMacro);
}

// The hood opened while a command, a macro or the measuring ran on top of
// the job: the job does not go on after a change with the hood open. The
// same stop as when the message is confirmed with the hood open.
bool StoppedForOpenHood() {
  if (!gHoodOpen) return false;
  CancelJob();
  return true;
}

// After a timed wait "@X" asks whether the machine stands.
void PollStandstill(int32_t waitMs, int32_t next, int32_t selector) {
  if (WaitedLongerThan(waitMs)) {
    SendAwaited("@X\r");
    gJobState = next;
  }
  OverrideCheck(selector);
}

void PollProgress(int32_t waitMs, int32_t next, int32_t selector) {
  if (WaitedLongerThan(waitMs)) {
    SendAwaited("@N\r");
    gJobState = next;
  }
  OverrideCheck(selector);
}

void ProgressReply(int32_t next) {
  if (!ReplyArrived()) return;
  ShowProgress();
  StartWait();
  gJobState = next;
}

// The spindle of the new tool: its own value, or the current one.
void StartSpindleOfNewTool() {
  TJobRunner& r = gRunner;
  const int32_t a = gActiveTool;
  const bool keepValue =
      ToolParam(param::WD1, a) == 0 || (Param(param::DI) != 1 && Param(param::SP) > dfDrill2);
  if (!keepValue) r.spindleValue = ToolSpindleValue(a);
  SendSpindleStart(r.spindleValue);
}

void LeaveForChange() {
  TJobRunner& r = gRunner;
  LeavePathForToolChange();
  SendLine("C10\r");
  SendLine("W10\r");
  if (Param(param::WW) == 1) {
    if (gDisplayedTool > 0) {
      SendLine("V%d,Z0\rD0\r", gDisplayedTool + 30);
    } else {
      SendLine("V3,Z0\rD0\r");
    }
  } else {
    SendLine("V3,Z0\r");
    SendRapidXY(r.lastPos[0], r.lastPos[1], Param(param::PX), Param(param::PY));
    SendLine("V3,Z%d\r", Param(param::PZ));
  }
  r.savedOutputByte = r.outputByte;
  SetOutputBits(-kSpindle, 0, true);
  StartWait();
  gJobState = 401;
}

void AskForChange() {
  TJobRunner& r = gRunner;
  if (!ReplyArrived()) return;
  if (gMachineMoving) {
    StartWait();
    gJobState = 405;
    return;
  }
  ProtocolNote("Change tool");
  const int32_t a = gActiveTool;
  TJobWindows& windows = JobWindows();
  const std::string label1 = Format("%s (%d)", UiText(6, 25), a);
  const char* name = a >= 1 && a <= kToolCount ? gToolNames[a - 1] : "";
  const bool collet = windows.ColletButtonEnabled();
  windows.MakeToolChangeMessage(label1.c_str(), name, collet, collet && windows.ColletButtonPressed());
  r.moveMessageRequest = true;
  r.changeActiveTool = a;
  r.changeDisplayedTool = gDisplayedTool;
  gJobState = 403;
}

void AwaitChange() {
  TJobRunner& r = gRunner;
  TJobWindows& windows = JobWindows();
  if (windows.ToolChangeMessageResult() != 1) return;
  windows.FreeToolChangeMessage();
  gActiveTool = r.changeActiveTool;
  ProtocolNote(Format("New tool %d", gActiveTool).c_str());
  gDisplayedTool = r.changeDisplayedTool;
  gJobState = 407;
  if (gHoodOpen) {
    CancelJob();
    return;
  }
  if (MeasureNewTool()) {
    ShowStatusTool(gActiveTool);
    PushMeasuring(gActiveTool);
  }
}

void ReturnFromChange() {
  TJobRunner& r = gRunner;
  const TRunnerElement& c = r.current;
  if (StoppedForOpenHood()) return;  // the spindle stays off
  if (!NoAutoOutputs()) {
    SetOutputBits(kCollet, 0, false);
    SetOutputBits(kSpindle, 0, true);
    StartSpindleOfNewTool();
  } else if (r.savedOutputByte & 0x01) {
    SetOutputBits(kSpindle, 0, true);
  }
  ShowStatusTool(gActiveTool);
  if (Param(param::WW) == 1) {
    r.lastPos[2] = 0;
  } else {
    const bool measured = MeasureNewTool();
    const int32_t target[3] = {measured ? Param(param::WLENX) : Param(param::PX),
                               measured ? Param(param::WLENY) : Param(param::PY), measured ? 0 : Param(param::PZ)};
    SendLine("V3,Z0\r");
    if (Param(param::NOMB) != 0) {
      r.lastPos[0] = target[0];
      r.lastPos[1] = target[1];
    } else {
      SendRapidXY(target[0], target[1], r.lastPos[0], r.lastPos[1]);
    }
    r.lastPos[2] = target[2];
    SendRapidXY(r.lastPos[0], r.lastPos[1], c.e.x, c.e.y);
    if (DinStream()) {
      // The element's Z may be the depth of a cut the change interrupted: the
      // tool stays at the clearance and the stream lowers it at its own speed.
      r.lastPos[2] = 0;
    } else {
      const int32_t z = c.e.z;
      const int32_t lifted = static_cast<int32_t>(2 * int64_t{z} - CorrectZForJobTool(z));
      const int32_t corrected = CorrectZForCurrentTool(lifted);
      if (corrected > 0) {
        SendLine("V3,Z%d\r", corrected);
        r.lastPos[2] = corrected;
      }
    }
    r.lastPos[0] = c.e.x;
    r.lastPos[1] = c.e.y;
  }
  gJobState = 408;
}

void ChangeDone() {
  TJobRunner& r = gRunner;
  if (StoppedForOpenHood()) return;
  if (gJobResumeElement != 0) {
    gJobState = jsResumeMacro;
  } else {
    gJobState = ToolState();
    if (DinStream() && gToolSensorAvailable && gDisplayedTool != 0) {
      r.current.e.z += ToolParam(param::WLEN1, gActiveTool) - ToolParam(param::WLEN1, gDisplayedTool);
    }
  }
  AfterToolChangeMacro();
  ProtocolNote("Change tool end");
}

int32_t SlotX(int32_t tool) { return ToolParam(param::WWX1, tool); }
int32_t SlotY(int32_t tool) { return ToolParam(param::WWY1, tool); }

void MoveIntoSlot(int32_t tool, int32_t fromX, int32_t fromY) {
  SendRapidXY(fromX, fromY, SlotX(tool), SlotY(tool));
  if (gChangerUsesFourthAxis) SendLine("V7,U%d\r", ToolParam(param::WWU1, tool));
  SendLine("V3,Z%d\r", ToolParam(param::WWZ1, tool));
  StartWait();
}

bool SlotHasSensor(int32_t tool) { return tool >= 1 && tool <= kChangerSlotCount && gSlotHasSensor[tool]; }

// A slot fault (error 101 or 102) ends the job with the spindle down in the
// magazine: it leaves at the changer's clearance height, as every change
// leaves a slot. The job's safe height may lie below the slots. The machine
// stood for the sensor's query: the box comes first, while nothing moves
// (a box over the lift would stop it), then the lift.
void EndAtSlotFault(int32_t error) {
  ShowError(error, 0, nullptr);
  if (!gOffline) SendLine("V3,Z0\r");
  gJobState = jsAbortEnd;
}

void ChangerPutAway() {
  TJobRunner& r = gRunner;
  LeavePathForToolChange();
  SendLine("C10\r");
  SendLine("W10\r");
  SendLine("V3,Z0\rD0\r");
  if (!NoAutoOutputs()) SetOutputBits(-kSpindle, 0, true);
  if (gDisplayedTool != 0) {
    MoveIntoSlot(gDisplayedTool, r.lastPos[0], r.lastPos[1]);
    gJobState = 651;
  } else {
    gJobState = 656;
  }
}

// The machine stands at a slot: ask its occupancy sensor, if it has one.
void QuerySlot(int32_t tool, int32_t next, int32_t withoutSensor) {
  gJobState = next;
  if (SlotHasSensor(tool)) {
    gInputQuery = kSlotSensorInputBase + tool;
    PushCommand(cmdQueryInput);
  } else {
    gInputQuery = withoutSensor;
  }
}

void ChangerTakeUp() {
  TJobRunner& r = gRunner;
  const int32_t a = gActiveTool;
  const int32_t d = gDisplayedTool;
  if (a == 0) {
    gJobState = 662;  // only putting away
    return;
  }
  MoveIntoSlot(a, d != 0 ? SlotX(d) : r.lastPos[0], d != 0 ? SlotY(d) : r.lastPos[1]);
  gJobState = 657;
}

void ChangerBack() {
  TJobRunner& r = gRunner;
  const int32_t a = gActiveTool;
  if (gHoodOpen) {
    gDisplayedTool = a;  // taken up: the stop keeps the tool the spindle holds
    StoppedForOpenHood();
    return;
  }
  if (a != 0) {
    if (!NoAutoOutputs()) {
      SetOutputBits(kSpindle, 0, true);
      StartSpindleOfNewTool();
    } else {
      --r.spindleValue;
    }
  }
  SendLine("V3,Z0\r");
  const int32_t slot = a != 0 ? a : gDisplayedTool;
  if (Param(param::NOMB) != 0) {
    r.lastPos[0] = SlotX(slot);
    r.lastPos[1] = SlotY(slot);
  } else {
    SendRapidXY(SlotX(slot), SlotY(slot), r.lastPos[0], r.lastPos[1]);
  }
  r.lastPos[2] = 0;
  if (gHas4thAxis) r.lastPos[3] = ToolParam(param::WWU1, slot);
  // The spindle holds the new tool now (none after a put-away). Without
  // collet macros nothing else tells the stream, which would otherwise
  // change again at the next element of a path that began with the change.
  gDisplayedTool = a;
  StartWait();
  gJobState = 664;
}

}  // namespace

bool RunManualChangeState(int32_t state) {
  switch (state) {
    case jsManualChange: LeaveForChange(); return true;
    case 401: PollStandstill(kStandstillPoll_ms, 402, 5); return true;
    case 402: AskForChange(); return true;
    case 403: AwaitChange(); return true;
    case 404:
      gJobState = 403;
      PushCommand(cmdCollet);
      return true;
    case 405: PollProgress(kStandstillPoll_ms, 406, 5); return true;
    case 406: ProgressReply(401); return true;
    case 407: ReturnFromChange(); return true;
    case 408: PollStandstill(kStandstillPoll_ms, 409, 6); return true;
    case 409:
      if (!ReplyArrived()) return true;
      if (gMachineMoving) {
        StartWait();
        gJobState = 408;
      } else {
        gJobState = 410;
        PushCommand(cmdReadAllPositions);
      }
      return true;
    case 410: ChangeDone(); return true;
    default: return false;
  }
}

bool RunChangerState(int32_t state) {
  switch (state) {
    case jsChanger: ChangerPutAway(); return true;
    case 651: PollStandstill(kStandstillPoll_ms, 652, 7); return true;
    case 652:
      if (!ReplyArrived()) return true;
      if (gMachineMoving) {
        StartWait();
        gJobState = 653;
      } else {
        QuerySlot(gDisplayedTool, 655, 0);
      }
      return true;
    case 653: PollProgress(kStandstillPoll_ms, 654, 7); return true;
    case 654: ProgressReply(651); return true;
    case 655:
      if (gInputQuery == 1) {
        EndAtSlotFault(kSlotFullError);
      } else {
        gJobState = 656;
        RunMacroIfDefined(kChangerPutAwayMacro);
      }
      return true;
    case 656: ChangerTakeUp(); return true;
    case 657: PollStandstill(kStandstillPoll_ms, 658, 8); return true;
    case 658:
      if (!ReplyArrived()) return true;
      if (gMachineMoving) {
        StartWait();
        gJobState = 657;
      } else {
        QuerySlot(gActiveTool, 659, 1);
      }
      return true;
    case 659:
      if (gInputQuery == 0) {
        EndAtSlotFault(kSlotEmptyError);
      } else {
        gJobState = 660;
      }
      return true;
    case 660: PollStandstill(kStandstillPoll_ms, 661, 8); return true;
    case 661:
      if (!ReplyArrived()) return true;
      if (gMachineMoving) {
        StartWait();
        gJobState = 657;
      } else {
        gJobState = 662;
        RunMacroIfDefined(kChangerTakeUpMacro);
      }
      return true;
    case 662:
      ProtocolNote(Format("New tool %d", gActiveTool).c_str());
      gJobState = 663;
      if (gActiveTool != 0 && MeasureNewTool()) PushMeasuring(gActiveTool);
      return true;
    case 663: ChangerBack(); return true;
    case 664: PollStandstill(kStandstillPoll_ms, 665, 9); return true;
    case 665:
      if (!ReplyArrived()) return true;
      if (gMachineMoving) {
        StartWait();
        gJobState = 664;
      } else {
        gJobState = 666;
        PushCommand(cmdReadAllPositions);
      }
      return true;
    case 666:
      if (StoppedForOpenHood()) return true;
      if (gActiveTool != 0) {
        gJobState = gJobResumeElement != 0 ? jsResumeMacro : ToolState();
      } else {
        gJobState = StreamState();
      }
      AfterToolChangeMacro();
      return true;
    default: return false;
  }
}

bool RunStandstillState(int32_t state) {
  TJobRunner& r = gRunner;
  switch (state) {
    case jsStandstill: PollStandstill(kNewValuesPoll_ms, 761, 11); return true;
    case 761:
      if (!ReplyArrived()) return true;
      if (gMachineMoving) {
        StartWait();
        gJobState = 762;
      } else {
        gJobState = r.returnState;
        r.returnState = 0;
      }
      return true;
    case 762: PollProgress(kNewValuesPoll_ms, 763, 11); return true;
    case 763: ProgressReply(jsStandstill); return true;
    default: return false;
  }
}
