// The ends of a homing: after the homing event or the reference positions,
// after the simulated second, after an abort, and refused.
#include <initializer_list>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/motion_stop.h"
#include "core/params/param_files.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_terms.h"
#include "modes/homing/homing.h"
#include "modes/homing/homing_steps.h"

namespace {

void Leave() {
  gHomingSubStep = 0;
  gPositionCheckMode = 0;
  StateStackOp(soPop);
  HomingProgress().Close();
}

void ZeroPositions() {
  for (int32_t axis = 0; axis < 3; ++axis) gMachinePos[axis] = 0;
}

void MarkReferenced() {
  gMachineReferenced = 1;
  gHomingCompleted = 1;
  gPositionChanged = 1;
}

// The activity that pushed the homing cannot go on unreferenced: each of
// these states is popped in turn while it is the current one; a job ends as
// its own ends leave it, so that the next start begins at state 0.
void GiveUpWaitingActivity() {
  if (gProgramState == psJob) LeaveJob();
  for (int32_t state : {psManual, psTeachIn, psToolChange, psJoystickMove, psDigitize}) {
    if (gProgramState == state) StateStackOp(soPop);
  }
}

}  // namespace

void EndOnOlderController() {
  ProtocolNote("Reference move end");
  Leave();
  ShowMotionStatus(0);
  MarkReferenced();
  ZeroPositions();
  if (Param(param::SEP) != 0 && Param(param::RRM) == 0) PushParkMove();
}

void EndAfterReferencePositions() {
  Leave();
  ShowMotionStatus(0);
  MarkReferenced();
  // A tool change that waited for the homing goes on from where the machine is.
  if (Param(param::SEP) != 0 && Param(param::RRM) == 0 && gProgramState != psToolChange) PushParkMove();
}

void EndSimulation() {
  Leave();
  gMachineReferenced = 1;
  ZeroPositions();
  ShowMotionStatus(0);
  if (Param(param::SEP) != 0) PushParkMove();
}

// Only a simulated homing counts as done: a homing on the machine whose link
// broke was never completed, so the machine stays unreferenced and the
// activity that waited for it is given up, as after an abort on the machine.
void EndAbortOffline() {
  const bool simulated = HomingSimulated();
  // The homing command may still run: stopped as far as the port lets a line out.
  if (!simulated) StopWhateverMoves();
  EndStopGivenUp();
}

void EndStopGivenUp() {
  const bool simulated = HomingSimulated();
  Leave();
  ShowMotionStatus(0);
  if (simulated) {
    gMachineReferenced = 1;
    ZeroPositions();
    return;
  }
  ProtocolNote("Reference move end");
  gMachineReferenced = 0;
  GiveUpWaitingActivity();
}

void EndAbortAtStandstill() {
  if (gHoodOpen) ShowError(kHoodOpenError, 0, nullptr);
  ProtocolNote("Reference move end");
  gHomingSubStep = 0;
  gPositionCheckMode = 0;
  StateStackOp(soPop);
  if (!gMachineReferenced) GiveUpWaitingActivity();
  HomingProgress().Close();
}

void EndUnreferenced() {
  ProtocolNote("Reference move end");
  Leave();
  gMachineReferenced = 0;
}
