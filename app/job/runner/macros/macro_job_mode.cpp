// The macro executor inside a running job or tool change: the controller's
// job mode takes the command lines, the executor waits for standstill and
// keeps the job's progress display and override keys alive meanwhile.
#include "core/base/controller_status.h"
#include "core/base/job_outputs.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/serial_link.h"
#include "core/seams/mode_control.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_terms.h"
#include "job/runner/job_windows.h"
#include "job/runner/macros/macro_executor.h"
#include "job/runner/macros/macro_executor_steps.h"
#include "job/runner/send_and_wait.h"
#include "job/runner/shared_steps.h"

namespace {

// A code of SetOutputBits that changes nothing: it only reads the byte.
constexpr int32_t kReadOutputs = 999;

int32_t Served() { return StateStackOp(soPeek); }

void SwitchNamedOutput(int32_t opcode, int32_t output) {
  const bool on = opcode == moOutputOn;
  TParamEntry& ignoreSignals = gParamTable[param::IGSIG];
  const int32_t saved = ignoreSignals.value;
  ignoreSignals.value = 0;
  SetOutputBits(on ? output : -output, 0, true);
  ignoreSignals.value = saved;
  if (output != kCollet) return;
  gToolClamped = on ? 1 : 0;
  if (on && gMacroNumber == kChangerTakeUpMacro) {
    SetDisplayedTool(gToolChangeRequest > 0 ? ModeControl().CurrentChangeTool() : GetActiveTool());
  } else if (!on && gMacroNumber == kChangerPutAwayMacro) {
    SetDisplayedTool(0);
  }
}

// Steps 1 and 2 of homing and probing: once the machine stands, the
// controller's direct mode; step 3 follows its reply. While the machine
// moves the executor waits for standstill and comes back here.
void EnterDirectMode(int32_t& step) {
  if (step == 2) {
    if (gReplyArrived) step = 3;
  } else if (gMachineMoving) {
    gMacroStep = mssJobStandstill;
  } else {
    MacroSend("@M1\r");
    step = 2;
  }
}

// Once the flag is set: sends the line and goes on to step next.
void SendWhenSet(uint8_t flag, const char* line, int32_t next) {
  if (!flag) return;
  MacroSend(line);
  gMacroCmdStep = next;
}

// Homing of one axis (opcodes 37..40), by gMacroCmdStep.
void HomeAxis(int32_t opcode) {
  int32_t& step = gMacroCmdStep;
  switch (step) {
    case 0:
      if (!SkipsHoming(opcode)) step = 1;
      return;
    case 1:
    case 2:
      EnterDirectMode(step);
      return;
    case 3:
      SendHomingLine(opcode);
      step = 4;
      return;
    case 4:
      if (!gEvHomingDone) return;
      if (opcode == moHome4) g4thAxisReferenced = 1;
      step = 5;
      return;
    case 5:
      gReplyArrived = 1;
      step = 6;
      return;
    case 6:
      SendWhenSet(gReplyArrived, "@M0\r", 7);
      return;
    case 7:
      if (!gReplyArrived) return;
      SendReferencePosition(opcode);
      step = 8;
      return;
    case 8:
      if (!gReplyArrived) return;
      MacroSend("@M2\r");
      SendCommand(Link(), "C08\r");
      step = 9;
      return;
    case 9:
      if (gReplyArrived) step = 0;
      return;
    default:
      step = 0;
      return;
  }
}

// Probing the Z zero point (opcode 45), by gMacroCmdStep.
void ProbeZeroZ() {
  int32_t& step = gMacroCmdStep;
  switch (step) {
    case 0:
      if (gProbeAvailable) step = 1;
      return;
    case 1:
      if (!gMachineMoving) gMacroSavedOutputs = SetOutputBits(kReadOutputs, 0, false);
      [[fallthrough]];
    case 2:
      EnterDirectMode(step);
      return;
    case 16:
      SendWhenSet(gEvMoveDone, "@M2\r", 17);
      return;
    case 17:
      if (!gReplyArrived) return;
      SetOutputBits(0, 0, false);
      for (int32_t output = 1; output <= 8; ++output) {
        if (gMacroSavedOutputs & (1 << (output - 1))) SetOutputBits(output, 0, true);
      }
      MacroSend(gMacroNumber == kAfterPenDownMacro ? "C08\r" : "C10\r");
      step = 18;
      return;
    case 18:
      step = 0;
      return;
    default:
      step = ProbeStep(step, true);
      return;
  }
}

void ApplyOverrideKey(int32_t key) {
  const std::string line = OverrideRequestLine(key);
  if (line.empty()) return;  // nothing sent: the reply flag of the progress query still stands
  MacroSend(line);
  SetJobOverrideKeyValue(0);
}

// The reply to "@X" of sub-step 11: the macro's commands start once the machine stands.
void StartWhenStanding() {
  if (!gReplyArrived) {
    CheckMacroTimeout(Param(param::TOP));
    return;
  }
  StartMacroWait();
  if (!gMachineMoving) {
    gMacroNode = FirstMacroNode();
    if (gMacroNumber == kBeforeToolChangeMacro && Served() == psJob) EnableJobStopButton(false);
    gMacroStep = mssJobCommand;
  } else {
    gMacroStep = Served() == psToolChange ? mssJobPoll : 14;
  }
}

// The reply to "@X" of sub-step 20: the next command, or the end once none is left.
void ContinueWhenStanding() {
  if (!gReplyArrived) {
    CheckMacroTimeout(Param(param::TOP));
    return;
  }
  if (gMachineMoving) {
    StartMacroWait();
    gMacroStep = mssJobStandstill;
  } else if (gMacroNode != nullptr) {
    gMacroStep = mssJobCommand;
  } else {
    if (gMacroNumber == kAfterToolChangeMacro && Served() == psJob) EnableJobStopButton(true);
    gMacroStep = mssEnd;
  }
}

}  // namespace

void RunJobCommand() {
  TMacroNode* node = gMacroNode;
  if (node == nullptr) {
    StartMacroWait();
    gMacroStep = mssJobStandstill;
    return;
  }
  const int32_t opcode = node->opcode;
  std::string line;
  if (opcode == moOutputOn || opcode == moOutputOff) {
    if (node->a >= kFirstNamedOutput && node->a <= kLastNamedOutput) {
      SwitchNamedOutput(opcode, node->a - NamedOutput(0));
    } else {
      line = JobModeLine(*node);
    }
  } else if (opcode >= moHomeX && opcode <= moHome4) {
    HomeAxis(opcode);
  } else if (opcode >= moOffsetX && opcode <= moOffset4) {
    gMacroOffset[opcode - moOffsetX] = node->a;
  } else if (opcode == moProbeZ) {
    ProbeZeroZ();
  } else {
    line = JobModeLine(*node);
  }
  if (!line.empty()) SendCommand(Link(), line.c_str());
  if (IsRelativeMove(opcode)) {
    StartMacroWait();
    gMacroStep = mssJobStandstill;
  }
  if (gMacroCmdStep == 0) gMacroNode = node->next;
}

bool RunJobModeStep(int32_t step) {
  switch (step) {
    case mssModeQuery:
      MacroSendWatched("@M\r");
      gMacroStep = 9;
      return true;
    case 9:
      if (gReplyArrived) gMacroStep = mssJobPoll;
      return true;
    case mssJobPoll:
    case mssJobStandstill:
      if (!MacroWaited(kMacroPoll_ms)) return true;
      MacroSendWatched("@X\r");
      gMacroStep = step == mssJobPoll ? 11 : 20;
      return true;
    case 11: StartWhenStanding(); return true;
    case mssJobCommand: RunJobCommand(); return true;
    case 20: ContinueWhenStanding(); return true;
    case 14:
      if (!MacroWaited(kMacroPoll_ms)) return true;
      MacroSendWatched("@N\r");
      StartMacroWait();
      gMacroStep = 15;
      return true;
    case 15:
      if (!gReplyArrived) return true;
      ShowProgress();
      StartMacroWait();
      gMacroStep = 16;
      return true;
    case 16:
      gMacroOverrideKey = GetJobOverrideKey();
      gMacroStep = Served() == psJob || gMacroOverrideKey != 0 ? 17 : mssJobPoll;
      return true;
    case 17:
      ApplyOverrideKey(gMacroOverrideKey);
      CheckMacroTimeout(0);
      StartMacroWait();
      gMacroStep = 18;
      return true;
    case 18:
      if (gReplyArrived) gMacroStep = mssJobPoll;
      return true;
    default:
      return false;
  }
}
