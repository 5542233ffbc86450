// The ends of jogs and of the mode: the stops of the panel, the keys and the
// hood, the end of the mode, the outputs, the panel's modal show, and what
// ends every tick (NumLock and the controller errors).
#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_stack.h"
#include "core/commands/command_sequencer.h"
#include "core/link/controller_caps.h"
#include "core/link/offline_gate.h"
#include "core/link/serial_link.h"
#include "core/params/param_files.h"
#include "core/program/hood_interlock.h"
#include "job/runner/job_terms.h"
#include "modes/manual/keyboard_state.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/manual/manual_window.h"

namespace {

// Sub-steps the stops end at once: waits after the move already ended.
bool EndsAtOnce(int32_t subStep) { return subStep == 16 || subStep == 19 || subStep == 20; }
// The start (sub-steps 0..5): cut short, the set-up lines and "@M1" would
// never reach the controller.
bool Starting(int32_t subStep) { return subStep >= msStart && subStep <= 5; }

// continuousOnly: a step move runs to its end. The first unit of a
// continuous jog (18) is never stopped on the controller: the jog ends after
// it (sub-step 20). During the start a stop only counts as requested; the
// mode comes to rest when the start is done.
void Stop(bool continuousOnly) {
  TManualMode& mode = ManualMode();
  mode.stopRequested = true;
  const int32_t subStep = gManualSubStep;
  const bool stops = !continuousOnly || GetJogStep() == kContinuousJog;
  if (Starting(subStep)) return;
  // Asked for again while a stop waits for standstill: the wait is given up.
  if (ManualSteps().StopAgain()) return;
  if (EndsAtOnce(subStep)) {
    gManualSubStep = msIdle;
  } else if (gOffline) {
    // The link went offline under a move on the machine: stopped as far as
    // the port still lets a line out.
    if (stops) {
      ManualSteps().StopIfMoving();
      gManualSubStep = msOfflineIdle;
    }
  } else if (stops && subStep != 18 && subStep != msIdle && !mode.stopSent) {
    gManualSubStep = msStop;
    mode.stopSent = true;
  }
}

void UncheckUnlessOn(const char* box, uint8_t on) {
  if (!on && ManualWindow().Checked(box)) ManualWindow().SetChecked(box, false);
}

// The mode closes its panel and puts NumLock back.
void ClosePanel() {
  TManualMode& mode = ManualMode();
  mode.windowRequested = 0;
  ManualWindow().Close();
  ProtocolNote("Manual move dialog end");
  if (Param(param::NNL) == 0) KeyboardState().SetNumLock(mode.savedNumLock);
}

void UncheckOutputBoxes() {
  UncheckUnlessOn("SpindelSignal", gSpindleOn);
  UncheckUnlessOn("KuehlerSignal", gCoolantOn);
}

// The panel's switch-off, the lines of its outputs chain (command 5), sent
// at once, none waiting for its reply: the box that follows holds the tick
// for as long as the operator leaves it open, and the chain would send them
// only once it closed. Offline, the loss switched everything off already.
// Switch-offs pass the hood and the lost link alike.
void SwitchOutputsOffAtOnce() {
  gSpindleOn = gCoolantOn = 0;
  if (!gOffline) {
    for (const char* line : {"@Q242,0\r", "$D0\r", "@Q243,0\r"}) SendCommand(Link(), line);
  }
  UncheckOutputBoxes();
}

bool StopsTheMode(int32_t error) { return (error >= 32 && error <= 39) || error == 62 || error == 14; }

void TakeControllerError() {
  TManualMode& mode = ManualMode();
  const int32_t error = gControllerError;
  if (StopsTheMode(error)) {
    // The controller stopped at a limit switch or is not ready: the spindle
    // and the coolant go off before the box, as on a job's error.
    SendCommand(Link(), "@X\r");
    SwitchOutputsOffAtOnce();
    ShowError(kControllerErrorBase + error, 0, nullptr);
    gManualSubStep = msStart;
    StateStackOp(soPop);
    ClosePanel();
    gMachineReferenced = 0;
  } else if (gTeachInCaptionMode == 0 || error != mode.reportedError) {
    // Teach-in reads the error itself once jogging ended; until then it is
    // shown once, not on every tick.
    ShowError(kControllerErrorBase + error, 0, nullptr);
  }
  if (gTeachInCaptionMode != 0 && !StopsTheMode(error)) {
    mode.reportedError = error;
    return;
  }
  gControllerError = 0;
}

}  // namespace

void StopManual() {
  Stop(true);
  UncheckOutputBoxes();
}

void StopManualMove() { Stop(false); }

void EndManual() {
  if (gManualSubStep != msIdle && gManualSubStep != msOfflineIdle) return;
  gManualSubStep = msStart;
  StateStackOp(soPop);
  ClosePanel();
  SwitchOutputs(0);
  gRedrawPreview = 1;
}

void SwitchOutputs(int32_t kind) {
  // With the hood open an output may go off, not on.
  const bool switchesOn = (kind == 1 && !gSpindleOn) || (kind == 2 && !gCoolantOn);
  if (switchesOn && HoodRefuses(TMotion::OutputOn)) return;
  if ((gManualSubStep != msStart && gManualSubStep != msIdle) || gOffline) return;
  switch (kind) {
    case 0: gSpindleOn = gCoolantOn = 0; break;
    case 1: gSpindleOn = gSpindleOn ? 0 : 1; break;
    case 2: gCoolantOn = gCoolantOn ? 0 : 1; break;
    default: return;
  }
  if (gSpindleOn) gSpindleUsed = 1;
  // The panel's boxes and keys switch the manual mode's own outputs.
  const TPushScope pushes(StatePusher(psManual));
  PushCommand(cmdSendOutputs);
}

// Every move stops, step and point moves too. The outputs go off at once
// when the mode is at rest, else as soon as the stop has brought it there.
// Where a reconnect ends the panel's activity, the loss of the link (or the
// controller's restart) switched every output off and counted it so: the
// panel's own switch-off, whose speed line a controller the connect left in
// its mode 0 refuses, has nothing left to do.
void StopManualOnHood() {
  if (!ActivityEndsWithoutMoves()) SwitchOutputs(0);
  if ((gSpindleOn || gCoolantOn) && !gOffline) ManualMode().outputsOffAtRest = true;
  StopManualMove();
  UncheckOutputBoxes();
}

void ShowManualOutputsOff() {
  ManualMode().outputsOffAtRest = false;
  UncheckOutputBoxes();
}

void SwitchOutputsOffAtRest() {
  TManualMode& mode = ManualMode();
  if (!mode.outputsOffAtRest || gManualSubStep != msIdle) return;
  mode.outputsOffAtRest = false;
  SwitchOutputs(0);
  UncheckOutputBoxes();
}

void ShowManualPanel() {
  TManualMode& mode = ManualMode();
  if (!mode.windowRequested) return;
  mode.windowRequested = 0;
  ManualWindow().ShowModal();
}

void FinishManualTick() {
  if (Param(param::NNL) == 0 && gManualSubStep > msStart) KeyboardState().SetNumLock(true);
  if (gControllerError == 0) {
    ManualMode().reportedError = 0;
    return;
  }
  TakeControllerError();
}
