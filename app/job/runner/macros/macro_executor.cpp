// The frame of the macro executor: the tick of psMacro, the start and end of
// a macro, its cancelling, the watchdog and the helpers its sub-steps share.
#include "job/runner/macros/macro_executor.h"

#include <cstdio>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/ms_clock.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/base/step_watchdog.h"
#include "core/link/controller_caps.h"
#include "core/link/hood_gate.h"
#include "core/link/link_loss.h"
#include "core/link/serial_link.h"
#include "core/link/stop_watch.h"
#include "core/seams/mode_control.h"
#include "job/runner/job_runner.h"
#include "job/runner/macros/macro_executor_steps.h"
#include "job/runner/shared_steps.h"

int32_t gMacroStep = 0;
int32_t gMacroCmdStep = 0;
TMacroNode* gMacroNode = nullptr;
int32_t gMacroTime_ms = 0;
int32_t gMacroOverrideKey = 0;
int32_t gMacroSavedOutputs = 0;
int32_t gProbeLiftZ = 0;
uint8_t g4thAxisReferenced = 0;

namespace {

// Watchdog over gMacroStep.
TStepWatchdog gWatchdog;

// The state that takes the controller error on once the macro, stopped on
// it, has waited for standstill; -1 none.
int32_t gHandOverOnLeave = -1;

// The running macro's own copy of its commands, so that the macro page may
// delete or reload the lists while it runs.
std::vector<TMacroNode> gRunningMacro;

const char* const kEventTexts[] = {
    "",
    "Macro session start",
    "Macro session end",
    "Macro job start",
    "Macro job end",
    "Macro before homing",
    "Macro after homing",
    "Macro before PD",
    "Macro after PD",
    "Macro before PU",
    "Macro after PU",
    "Macro before tool change",
    "Macro after tool change",
    "Macro ATC release",
    "Macro ATC grab",
    "Macro before tool length check",
    "Macro after tool length check",
};

void TraceEvent(int32_t event) {
  if (event < kSessionStartMacro || event > kLastMacroEvent) return;
  if (event <= kAfterToolLengthMacro) {
    MacroNote(kEventTexts[event]);
    return;
  }
  char text[32];
  std::snprintf(text, sizeof text, "Macro tool %d", event - ToolMacro(0));
  MacroNote(text);
}

bool HasCommands() { return MacroDefined(gMacroNumber); }

void StartMacro() {
  const int32_t event = gMacroNumber;
  TraceEvent(event);
  gMacroCmdStep = 0;
  gMacroTime_ms = gMsClock;
  switch (event) {
    case kJobStartMacro: case kJobEndMacro: case kBeforePenDownMacro: case kAfterPenDownMacro:
    case kBeforePenUpMacro: case kAfterPenUpMacro:
      gMacroStep = HasCommands() ? mssJobPoll : mssEnd;
      return;
    case kSessionStartMacro: case kSessionEndMacro: case kBeforeHomingMacro: case kAfterHomingMacro:
      gMacroStep = HasCommands() ? mssDirectPoll : mssEnd;
      return;
    default:
      // The tool-change events first learn the controller's mode, even without commands.
      gMacroStep = event >= kBeforeToolChangeMacro && event <= kLastMacroEvent ? mssModeQuery : mssEnd;
      return;
  }
}

// The state the macro ran for takes the pending error on as it takes the
// errors of its own lines (its stop, its end, the error shown), before its
// next step could send a line after the error.
void HandOverError(int32_t served) {
  if (gControllerError == 0 || StateStackOp(soGet) != served) return;
  if (served == psJob) {
    TakeJobControllerError();
  } else {
    ModeControl().TakeControllerError(served);
  }
}

// Ends the macro and hands the tick back to the state it interrupted. A
// cancel from outside may come when psMacro is no longer on top: nothing is popped then.
void LeaveMacro() {
  gMacroNumber = 0;
  gMacroStep = 0;
  gMacroCmdStep = 0;
  if (StateStackOp(soGet) == psMacro) StateStackOp(soPop);
  const int32_t served = gHandOverOnLeave;
  gHandOverOnLeave = -1;
  if (served >= 0) HandOverError(served);
}

// A cancelled probing ends once the machine stands.
bool RunCancelStopStep(int32_t step) {
  switch (step) {
    case mssCancelStopReply:
    case mssCancelStandstill:
      if (!gReplyArrived) {
        CheckMacroTimeout(Param(param::TOP));
      } else if (step == mssCancelStopReply || gMachineMoving) {
        StartMacroWait();
        gMacroStep = mssCancelStopPoll;
      } else {
        LeaveMacro();
      }
      return true;
    case mssCancelStopPoll:
      if (!MacroWaited(kMacroPoll_ms)) return true;
      MacroSendWatched("@X\r");
      gMacroStep = mssCancelStandstill;
      return true;
    default:
      return false;
  }
}

bool MacrosInactive() { return !gMacrosAvailable || gOffline || Param(param::MAKIA) == 1; }

bool InDirectMode(int32_t step) {
  return (step >= mssDirectPoll && step <= mssDirectEnd) || (step >= mssDirectProbeFirst && step <= mssDirectProbeLast);
}

bool InJobMode(int32_t step) { return step >= mssModeQuery && step <= 20; }

// Whether a controller error ends the macro in this sub-step: the move it
// waits for will not report its end (nor will a homing or a probing), and
// what follows may count on it. A macro of its own runs in the direct mode;
// one a job, a tool change or a homing runs ends in either mode.
bool EndsOnControllerError(int32_t served, int32_t step) {
  if (!StateRunsMacros(served)) return InDirectMode(step);
  return InJobMode(step) || InDirectMode(step);
}

// The macro's stop on a controller error, whatever it waits for: "@B"; a
// probing ends once the machine stands, as a cancelled one does (its long Z
// move would go on), every other sub-step at once. True when it waits.
bool StopOnControllerError() {
  MacroNote("Macro canceled");
  if (gMacroStep >= mssDirectProbeFirst && gMacroStep <= mssDirectProbeLast) {
    MacroSendWatched("@B\r");
    gMacroStep = mssCancelStopReply;
    return true;
  }
  MacroSend("@B\r");
  LeaveMacro();
  return false;
}

// A controller error ends the macro: its stop, and what it may have
// switched on goes off, as at a job's end on an error. A macro of its own
// shows the error itself; a tool change's or a homing's hands it to that
// state once the macro has ended. A job's macro ends at once and leaves
// all of it to the job's error sequence, the one an error of the job's own
// lines takes: its stop, the job's outputs off, the wait for standstill
// (a probing's long Z move too) before the error shows, the job's end.
void EndOnControllerError(int32_t served) {
  const int32_t error = gControllerError;
  MacroNote("Macro canceled: controller error");
  if (served == psJob) {
    LeaveMacro();
    HandOverError(served);
    return;
  }
  const bool awaitsStandstill = StopOnControllerError();
  SwitchRecordedOutputsOff();
  if (StateRunsMacros(served)) {
    if (awaitsStandstill) {
      gHandOverOnLeave = served;
    } else {
      HandOverError(served);
    }
    return;
  }
  gControllerError = 0;
  ForgetReferenceOnError(error);
  ShowError(kControllerErrorBase + error, 0, nullptr);
}

}  // namespace

TMacroNode* FirstMacroNode() {
  const int32_t event = gMacroNumber;
  gRunningMacro.clear();
  if (event < kFirstMacro || event > kLastMacro) return nullptr;
  for (const TMacroNode* node = gMacroLists[event]; node != nullptr; node = node->next) gRunningMacro.push_back(*node);
  for (std::size_t i = 0; i < gRunningMacro.size(); ++i) {
    gRunningMacro[i].next = i + 1 < gRunningMacro.size() ? &gRunningMacro[i + 1] : nullptr;
  }
  return gRunningMacro.empty() ? nullptr : gRunningMacro.data();
}

void MacroSend(const std::string& line) {
  gReplyArrived = 0;
  SendCommand(Link(), line.c_str());
}

void MacroSendWatched(const std::string& line) {
  MacroSend(line);
  CheckMacroTimeout(0);
}

bool MacroWaited(int32_t ms) { return MsSince(gMacroTime_ms) >= ms; }

void StartMacroWait() { gMacroTime_ms = gMsClock; }

void MacroNote(const char* text) { ProtocolNote(text); }

void RunMacroStep() {
  const uint32_t refusals = HoodRefusals();
  if (MacrosInactive()) {
    MacroNote("Macro inactive");
    LeaveMacro();
  } else if (gMacroStep == 0) {
    StartMacro();
  } else if (gMacroStep == mssEnd) {
    MacroNote("Macro finished");
    LeaveMacro();
  } else if (gControllerError != 0 && EndsOnControllerError(StateStackOp(soPeek), gMacroStep)) {
    EndOnControllerError(StateStackOp(soPeek));
  } else if (!RunJobModeStep(gMacroStep) && !RunDirectModeStep(gMacroStep)) {
    RunCancelStopStep(gMacroStep);
  }
  StepZCorrection();
  // The protective hood held a line of this step back (a move, a homing, a
  // probing, an output switched on): error 12, and what the macro does after
  // it may count on it, so the macro ends without waiting for a reply that
  // will not come.
  if (HoodRefusals() != refusals && gMacroStep != 0) {
    ShowError(kHoodOpenError, 0, nullptr);
    MacroNote("Macro canceled: protective hood open");
    gMacroStep = mssEnd;
  }
}

void CancelMacro() {
  if (!gMacrosAvailable || Param(param::MAKIA) != 0) return;
  const int32_t step = gMacroStep;
  if (step >= 10 && step <= 20) {
    MacroNote("Macro canceled");
    LeaveMacro();
  } else if (step >= mssDirectPoll && step <= mssDirectEnd) {
    MacroNote("Macro canceled");
    SendCommand(Link(), "@B\r");
    LeaveMacro();
  } else if (step >= mssDirectProbeFirst && step <= mssDirectProbeLast) {
    // The probe's long Z move would go on: stopped, and the macro ends once
    // the machine stands, as a stopped job does.
    MacroNote("Macro canceled");
    MacroSendWatched("@B\r");
    gMacroStep = mssCancelStopReply;
  } else if (step >= mssCancelStopReply && step <= mssCancelStandstill) {
    // Asked for again while the stopped probing waits for the machine to
    // stand: the wait is given up at once, every output off.
    MacroNote("Macro canceled: stop given up");
    GiveUpStop();
    LeaveMacro();
  }
}

bool MacroMayMove() { return gMacroStep != 0; }

void CheckMacroTimeout(int32_t limit_ms) {
  if (!gWatchdog.Expired(gMacroStep, limit_ms)) return;
  // The watched replies are those of a motion's standstill or probe: the
  // motion the macro started may still run; the link goes offline after its
  // stop.
  ReportLinkBroken();
}

void ResetMacroExecutor() {
  gMacroStep = gMacroCmdStep = 0;
  gMacroNode = nullptr;
  gMacroTime_ms = gMacroOverrideKey = gMacroSavedOutputs = gProbeLiftZ = 0;
  g4thAxisReferenced = 0;
  gHandOverOnLeave = -1;
  gWatchdog.Reset();
}
