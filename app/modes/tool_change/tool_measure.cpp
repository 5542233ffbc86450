// Measuring a tool's length on the fixed sensor: from the tool-change window
// (sub-steps 50 to 76) and inside a job (80 to 106, the same protocol 30
// higher, with the measurement window and the way back to where the job was).
#include <cstdlib>
#include <cstring>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/session_log.h"
#include "core/link/reply_fields.h"
#include "core/link/reply_parser.h"
#include "core/link/serial_link.h"
#include "core/params/macro_file.h"
#include "core/params/param_change_log.h"
#include "core/params/registry_settings.h"
#include "core/params/units.h"
#include "core/program/program_flags.h"
#include "core/seams/ui_texts.h"
#include "job/runner/job_terms.h"
#include "job/runner/send_and_wait.h"
#include "modes/shared/mode_windows.h"
#include "core/base/probe_direction.h"
#include "modes/tool_change/tool_change.h"
#include "modes/tool_change/tool_change_steps.h"

namespace {

// A measurement inside a job runs the window's sub-steps this much higher.
constexpr int32_t kInJob = 30;
constexpr int32_t kMeasureText = 67;  // UI text table 6, "Werkzeug vermessen"
constexpr char kSensorReply[] = "@I221,";
// A probing move's distance: to the end of Z unless the sensor stops it.
constexpr int32_t kProbeDistance_um = 999999;

// What the reply to "@I221" says about the sensor input.
enum class TSensorState { NeedsProbing, Reached, Unreadable };

TSensorState SensorState(const char* reply) {
  const char* found = std::strstr(reply, kSensorReply);
  if (found == nullptr) return TSensorState::Unreadable;
  const char state = found[sizeof kSensorReply - 1];
  if (state == '0') return TSensorState::NeedsProbing;
  return state >= '1' && state <= '9' ? TSensorState::Reached : TSensorState::Unreadable;
}

// A reply that tells nothing of the sensor: no length is written, and the
// operator learns why.
void ReportUnreadableSensor(const char* reply) {
  if (reply[0] == '*') {
    const int32_t error = DecimalAt(reply + 1);
    if (gControllerError == error) gControllerError = 0;
    ShowError(kControllerErrorBase + error, 0, nullptr);
    return;
  }
  std::string text = "Tool length not measured, sensor reply: ";
  for (const char* c = reply; *c != '\0' && *c != '\r'; ++c) text += *c;
  ProtocolNote(text.c_str());
  SessionLog(text.c_str());
}

// The three sub-steps of a probing move from first: send the move; on its
// reply wait; then until the move is done, stop it with "@B" as soon as the
// awaited probe event comes (the controller then reports the move done; a
// stop it reports not taken TOB later gives the change up).
// down: towards the sensor, else away from it; slot 86 is the slow probing
// speed, 92 the fast approach and retract.
void Probe(int32_t first, int32_t slot, bool down, uint8_t& probeEvent, int32_t next) {
  TModeSteps& steps = ToolChangeSteps();
  const int32_t at = steps.Current() - first;
  if (at == 0) {
    gEvMoveDone = probeEvent = gPositionArrived = 0;
    steps.ClearAndSend(Format("$E%d,z%d\r", slot, ZDown(down ? kProbeDistance_um : -kProbeDistance_um)));
    steps.GoTo(first + 1);
  } else if (at == 1) {
    if (!steps.AwaitReply()) return;
    gReplyArrived = 0;
    steps.GoTo(first + 2);
  } else if (gEvMoveDone) {
    steps.StandstillSeen();
    steps.GoTo(next);
  } else if (steps.StopGivenUp()) {
    // The stop at the probe's event given up (TOB): the change ends.
    steps.GoTo(kToolChangeGiveUp);
  } else if (probeEvent) {
    probeEvent = 0;
    gReplyArrived = 0;
    SendCommand(Link(), "@B\r");
    steps.StopSent();
  }
}

// The current Z becomes the length of the change tool.
void StoreToolLength(bool setBase) {
  WriteSetting(setting::LastXPos + 2, 0, 0, nullptr);
  const int32_t tool = CurrentChangeTool();
  if (tool < 1 || tool > 10) return;
  TParamEntry& length = gParamTable[param::WLEN1 + tool - 1];
  const int32_t before = length.value;
  length.value = length.dialogValue = gMachinePos[2];
  length.changed = 1;
  if (setBase) SetToolLengthBase();
  LogParamChange(param::WLEN1 + tool - 1, before, length.value);
  gParamsChanged = 1;
}

// The sub-steps both measurements share, numbered as from the window.
void RunSharedStep(int32_t step, int32_t shift) {
  TModeSteps& steps = ToolChangeSteps();
  const int32_t readZ = 60 + shift;
  const int32_t zUp = 62 + shift;
  switch (step) {
    case 51:
      if (shift == 0) ModeWindows().SetToolWindowRunning(true);
      MoveToSensor();
      steps.MarkTime();
      steps.GoTo(52 + shift);
      return;
    case 52:
    case 53:
      if (!AwaitStandstill(52 + shift)) return;
      steps.GoTo(54 + shift);
      RunMacroIfDefined(kBeforeToolLengthMacro);
      return;
    case 54:
      steps.ClearAndSend("@M1\r");
      steps.GoTo(55 + shift);
      return;
    case 55:
      if (!gReplyArrived) return;
      steps.ClearAndSend("@I221\r");
      steps.GoTo(56 + shift);
      return;
    case 56: {
      if (!steps.AwaitReply()) return;
      const char* reply = LastReply();
      switch (SensorState(reply)) {
        case TSensorState::NeedsProbing: steps.GoTo((Param(param::LSCHNELL) != 0 ? 70 : 57) + shift); return;
        case TSensorState::Reached: steps.GoTo(readZ); return;
        case TSensorState::Unreadable:
          ReportUnreadableSensor(reply);
          steps.GoTo(zUp);
          return;
      }
      return;
    }
    case 57:
    case 58:
    case 59: Probe(57 + shift, 86, true, gEvProbeTouched, readZ); return;
    case 60:
      gPositionArrived = 0;
      steps.ClearAndSend("@PZ\r");
      steps.GoTo(61 + shift);
      return;
    case 61:
      if (!steps.AwaitPosition()) return;
      StoreToolLength(shift == 0);
      steps.GoTo(zUp);
      return;
    case 70:
    case 71:
    case 72: Probe(70 + shift, 92, true, gEvProbeTouched, 73 + shift); return;
    case 73:
    case 74:
    case 75: Probe(73 + shift, 92, false, gEvProbeReleased, 76 + shift); return;
    case 76: steps.GoTo(57 + shift); return;
    default: return;
  }
}

void LiftFromSensor(int32_t next) {
  gEvMoveDone = 0;
  ToolChangeSteps().ClearAndSend("$E3,Z0\r");
  ToolChangeSteps().MarkTime();
  ToolChangeSteps().GoTo(next);
}

void RunWindowTail(int32_t subStep) {
  TModeSteps& steps = ToolChangeSteps();
  switch (subStep) {
    case 50:
      ProtocolNote("Measuring tool");
      steps.GoTo(51);
      return;
    case 62: LiftFromSensor(63); return;
    case 63:
      if (gReplyArrived) steps.GoTo(64);
      return;
    case 64:
      if (!gEvMoveDone) return;
      steps.ClearAndSend("@M2\r");
      steps.GoTo(65);
      return;
    case 65:
      if (!gReplyArrived) return;
      steps.GoTo(66);
      RunMacroIfDefined(kAfterToolLengthMacro);
      return;
    case 66:
      ProtocolNote("Measuring tool end");
      steps.GoTo(kToolChangeEnd);
      return;
    default: RunSharedStep(subStep, 0); return;
  }
}

// Back to where the job was, unless NOMB keeps the machine at the sensor.
void ReturnToJob() {
  const TToolChangeRun& run = ToolChangeRun();
  if (Param(param::NOMB) != 0) return;
  gEvMoveDone = 0;
  const int64_t dx = std::llabs(int64_t{run.savedX} - Param(param::WLENX));
  const int64_t dy = std::llabs(int64_t{run.savedY} - Param(param::WLENY));
  SendLine(dx > dy ? "$E1,X%d,Y%d\r" : "$E2,X%d,Y%d\r", run.savedX, run.savedY);
}

void RunJobTail(int32_t subStep) {
  TToolChangeRun& run = ToolChangeRun();
  TModeSteps& steps = ToolChangeSteps();
  switch (subStep) {
    case 80:
      ProtocolNote("Measuring tool");
      ToolMeasureProgress().Request({"", UiText(6, kMeasureText)});
      run.savedX = gMachinePos[0];
      run.savedY = gMachinePos[1];
      steps.GoTo(81);
      return;
    case 92: LiftFromSensor(93); return;
    case 93:
      if (gReplyArrived) steps.GoTo(94);
      return;
    case 94:
      if (!gEvMoveDone) return;
      ReturnToJob();
      steps.GoTo(95);
      return;
    case 95:
      if (!gEvMoveDone) return;
      steps.ClearAndSend("@M2\r");
      steps.GoTo(96);
      return;
    case 96:
      if (!gReplyArrived) return;
      steps.GoTo(97);
      RunMacroIfDefined(kAfterToolLengthMacro);
      return;
    case 97: steps.GoTo(98); return;
    case 98:
      if (!gReplyArrived) return;
      ProtocolNote("Measuring tool end");
      ToolMeasureProgress().Close();
      steps.GoTo(kToolChangeEnd);
      return;
    default: RunSharedStep(subStep - kInJob, kInJob); return;
  }
}

}  // namespace

void RunMeasureStep(int32_t subStep) {
  if (subStep >= 80) {
    RunJobTail(subStep);
  } else {
    RunWindowTail(subStep);
  }
}
