// The sub-steps of jogging on the machine, one per tick: the start's set-up
// lines, idle, the stop, the continuous jog of one axis (first unit, EZ ms,
// long move) or of X and Y, and the step moves.
#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/commands/command_sequencer.h"
#include "core/params/registry_settings.h"
#include "core/seams/windows.h"
#include "job/runner/job_terms.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/manual/manual_window.h"

namespace {

constexpr int32_t kFirstUnit_ms = 2000;  // the watchdog of the first unit's move-done event

bool Diagonal() { return ManualMode().jogAxis < 0; }

// "@Px" .. "@Pu": the position request of the jog axis.
void RequestJogAxisPosition() {
  static constexpr const char* kRequests[4] = {"@Px\r", "@Py\r", "@Pz\r", "@Pu\r"};
  TManualMode& mode = ManualMode();
  const int32_t axis = mode.jogAxis >= 0 && mode.jogAxis < 4 ? mode.jogAxis : 0;
  SetManualLine(mode.line1, kRequests[axis]);
  RequestManualPosition(mode.line1);
}

void ShowJogAxis() {
  if (Diagonal()) {
    ShowManualPosition(0);
    ShowManualPosition(1);
  } else {
    ShowManualPosition(ManualMode().jogAxis);
  }
}

// The move of the jog ended: the controls back.
void MoveEnded() {
  ShowMotionStatus(0);
  ManualWindow().SetBusyCursor(false);
  EnableManualControls();
}

void StartMove(const char* line, int32_t next) {
  SendManualMove(line);
  ShowMotionStatus(1);
  DisableManualControls();
  gManualSubStep = next;
}

// The first unit of a continuous jog (line 1).
void SendFirstUnit(int32_t next) {
  ShowMotionStatus(1);
  gEvMoveDone = 0;
  SendFirstJogUnit(ManualMode().line1);
  gManualSubStep = next;
}

// The jog's stop was given up (core/link/stop_watch.h: TOB, the link then
// offline, or a Stop asked for again) while it waited for the move-done
// event: the mode comes to rest, the machine unreferenced. True then.
bool JogStopGivenUp() {
  if (!ManualSteps().StopGivenUp()) return false;
  MoveEnded();
  ManualMode().stopSent = false;
  gManualSubStep = gOffline ? msOfflineIdle : msIdle;
  return true;
}

// Waits for the first unit's move-done event; false while it waits.
bool FirstUnitDone() {
  if (gEvMoveDone) return true;
  ManualSteps().Watchdog(kFirstUnit_ms);
  return false;
}

// Held for EZ ms after the first unit: the long move; let go before: at rest.
void AwaitHeld(int32_t longMove) {
  if (ManualMode().stopRequested) {
    gManualSubStep = msIdle;
  } else if (ManualSteps().WaitedAtLeast(Param(param::EZ))) {
    gManualSubStep = longMove;
  }
}

// The controller refused a position query of the jog (a controller error in
// the reply's place): the jog ends there, the link stays online and the tick's
// end shows the error (FinishManualTick). No move follows, the long move
// after the first unit neither, whatever key the error's box kept from the
// panel; a move whose end was not seen yet is stopped, and the mode comes
// to rest once the machine stands.
void EndJogOnRefusal() {
  TManualMode& mode = ManualMode();
  mode.stopRequested = true;
  if (gEvMoveDone) {
    MoveEnded();
    mode.stopSent = false;
    gManualSubStep = msIdle;
    return;
  }
  ManualSteps().ClearAndSend("@B\r");
  ManualSteps().StopSent({msRefusedStopPause, msRefusedStopReply, true});
  mode.stopSent = true;
  ManualSteps().MarkTime();
  gManualSubStep = msRefusedStopPause;
}

// Waits for a position reply, shows the axis and goes on; false while it
// waits, and when the controller refused the query (the jog has ended).
bool TakePosition(int32_t axis) {
  switch (ManualSteps().AwaitPositionOrRefusal()) {
    case TModeSteps::TPositionReply::Arrived: ShowManualPosition(axis); return true;
    case TModeSteps::TPositionReply::Refused: EndJogOnRefusal(); return false;
    default: return false;
  }
}

void Idle() {
  if (ManualMode().outputsOffAtRest) {
    SwitchOutputsOffAtRest();
    return;
  }
  if (gPositionArrived) {
    gPositionArrived = 0;
    ShowJogAxis();
    for (int32_t axis = 0; axis < 4; ++axis) WriteSetting(setting::LastXPos + axis, 0, 0, nullptr);
  }
  Windows().RefreshPositionWindow();
}

void RunDiagonalSubStep(int32_t subStep) {
  TManualMode& mode = ManualMode();
  TModeSteps& steps = ManualSteps();
  switch (subStep) {
    case 80: SendFirstUnit(81); return;
    case 81:
      if (!FirstUnitDone()) return;
      RequestManualPosition("@PX\r");
      ShowMotionStatus(0);
      gManualSubStep = 82;
      return;
    case 82:
      if (!TakePosition(0)) return;
      RequestManualPosition("@PY\r");
      gManualSubStep = 94;
      return;
    case 94:
      if (!TakePosition(1)) return;
      steps.MarkTime();
      gManualSubStep = 83;
      return;
    case 83: AwaitHeld(84); return;
    case 84: StartMove(mode.line2, 85); return;
    case 85:
    case 91:
      if (steps.AwaitReply()) gManualSubStep = 86;
      return;
    case 86:
      RequestManualPosition("@PX\r");
      gManualSubStep = 87;
      return;
    case 87:
      if (!TakePosition(0)) return;
      RequestManualPosition("@PY\r");
      gManualSubStep = 93;
      return;
    case 93:
      if (JogStopGivenUp()) return;
      if (TakePosition(1)) gManualSubStep = gEvMoveDone ? 88 : 86;
      return;
    case 88:
      steps.StandstillSeen();
      MoveEnded();
      RequestManualPosition("@PX\r");
      mode.stopSent = false;
      gManualSubStep = 89;
      return;
    case 89:
      if (!TakePosition(0)) return;
      MoveEnded();
      RequestManualPosition("@PY\r");
      gManualSubStep = 92;
      return;
    case 92:
      if (TakePosition(1)) gManualSubStep = msIdle;
      return;
    case 90:
      StartMove(mode.line2, 91);
      ManualWindow().SetBusyCursor(true);
      return;
    default: return;
  }
}

}  // namespace

void RunJogSubStep(int32_t subStep) {
  TManualMode& mode = ManualMode();
  TModeSteps& steps = ManualSteps();
  switch (subStep) {
    case msStart: StartManual(); return;
    case 1:
      if (!mode.windowRequested) ManualSetupLines().SendCurrent(steps, 2);
      return;
    case 2: ManualSetupLines().AdvanceOnReply(steps, 1, 3); return;
    case 3:
      steps.ClearAndSend("@M1\r");
      gManualSubStep = 4;
      return;
    case 4:
      if (!steps.AwaitReply()) return;
      gManualSubStep = 5;
      PushCommand(cmdReadAllPositions);
      return;
    case 5:
      ShowAllManualPositions();
      gManualSubStep = msIdle;
      return;
    case msIdle:
      if (!SendSetupWhenDue()) Idle();
      return;
    case msStop:
      steps.ClearAndSend("@B\r");
      steps.StopSent();
      gManualSubStep = Diagonal() ? 86 : msPositionRequest;
      return;
    case 11: StartMove(mode.line2, 12); return;
    case 12:
    case 26:
      if (steps.AwaitReply()) gManualSubStep = msPositionRequest;
      return;
    case msPositionRequest:
      RequestJogAxisPosition();
      gManualSubStep = 14;
      return;
    case 14:
      if (JogStopGivenUp()) return;
      if (TakePosition(mode.jogAxis)) gManualSubStep = gEvMoveDone ? 15 : msPositionRequest;
      return;
    case 15:
      steps.StandstillSeen();
      MoveEnded();
      RequestManualPosition(mode.line1);
      mode.stopSent = false;
      gManualSubStep = 16;
      return;
    case 16:
      if (TakePosition(mode.jogAxis)) gManualSubStep = msIdle;
      return;
    case 17: SendFirstUnit(18); return;
    case 18:
      if (!FirstUnitDone()) return;
      RequestJogAxisPosition();
      ShowMotionStatus(0);
      gManualSubStep = 19;
      return;
    case 19:
      if (!TakePosition(mode.jogAxis)) return;
      steps.MarkTime();
      gManualSubStep = 20;
      return;
    case 20: AwaitHeld(11); return;
    case 25:
      StartMove(mode.line2, 26);
      ManualWindow().SetBusyCursor(true);
      return;
    case msRefusedStopPause:
    case msRefusedStopReply:
      // Given up (TOB, or a Stop asked for again), the mode rests unreferenced.
      if (gEvMoveDone || steps.AwaitStandstill(msRefusedStopPause, msRefusedStopReply) != TStandstill::Waiting) {
        MoveEnded();
        mode.stopSent = false;
        gManualSubStep = msIdle;
      }
      return;
    default:
      if (subStep >= 21 && subStep <= 24) RunFirstUnitSimulation(subStep);
      if (subStep >= msSimulatedMove && subStep <= msOfflineIdle) RunMoveSimulation(subStep);
      if (subStep >= 80 && subStep <= 94) RunDiagonalSubStep(subStep);
      return;
  }
}
