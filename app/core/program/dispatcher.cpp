// The dispatcher of the program states.
#include "core/program/dispatcher.h"

#include "core/base/controller_status.h"
#include "core/base/state_stack.h"
#include "core/commands/command_sequencer.h"
#include "core/program/file_hand_over.h"
#include "core/seams/job_control.h"
#include "core/seams/main_view.h"
#include "core/seams/mode_control.h"
#include "core/seams/windows.h"

uint8_t gOtherInstance = 0;
uint8_t gExitPending = 0;

namespace {

TStepFunc gStateSteps[kHighestProgramState + 1] = {};

// States that the dispatcher steps through a registered function.
bool HasStepFunction(int32_t state) {
  switch (state) {
    case psHoming: case psManual: case psPositionMove: case psJob: case psSpecial:
    case psJoystickCalibrate: case psJoystickMove: case psMacro: case psToolChange:
    case psDigitize: case psTeachIn: case psMachineType:
      return true;
    default:
      return false;
  }
}

// What an opened protective hood stops, by the running program state: a macro
// stops what it serves. The motor test is stopped also between its moves
// (the controller reports no motion in the pause, yet the next move follows).
void AbortOnHoodOpen() {
  switch (StateStackOp(soGet)) {
    case psJob: JobControl().CancelJob(); break;
    case psHoming: ModeControl().AbortHoming(); break;
    case psManual: ModeControl().StopManualOnHood(); break;
    case psSpecial: ModeControl().StopMotorTest(); break;
    case psJoystickMove: ModeControl().StopJoystickOnHood(); break;
    case psMacro: {
      const int32_t served = StateStackOp(soPeek);
      if (served == psJob) JobControl().CancelJob();
      if (served == psToolChange) ModeControl().AbortToolChange();
      if (served == psHoming) ModeControl().AbortHoming();
      // A macro of its own (the session's start and end macros) moves the
      // machine itself: its motion stops and it ends.
      if (served != psJob && served != psToolChange && served != psHoming) JobControl().CancelMacro();
      break;
    }
    case psPositionMove: ModeControl().AbortPositionMove(); break;
    case psToolChange: ModeControl().AbortToolChange(); break;
    case psDigitize: ModeControl().AbortDigitize(); break;
    default: break;
  }
}

void RunIdleDuties() {
  PollTransferFile();
  PollFileHandOver();
  Windows().RefreshPositionWindow();
}

}  // namespace

void RunStateStep() {
  // The hood opened during this tick's poll: stopped before any step runs.
  if (TakeHoodOpened()) AbortOnHoodOpen();
  if (gOtherInstance) return;
  const int32_t state = gProgramState;
  if (state < 0 || state > kHighestProgramState) return;

  if (state == psIdle) {
    if (gExitPending) MainView().CloseMainWindow();
    RunIdleDuties();
    return;
  }
  if (state == psFileLoaded) {
    JobControl().LoadConvertStep();
    Windows().ShowExtMessages(1);
    RunIdleDuties();
    return;
  }
  if (state == psCommand) {
    CommandStep();
    return;
  }
  if (!HasStepFunction(state)) return;  // psQuestion and the unused numbers
  if (TStepFunc step = gStateSteps[state]) {
    step();
  } else {
    StateStackOp(soPop);
  }
}

void RegisterStateStep(int32_t state, TStepFunc step) {
  if (HasStepFunction(state)) gStateSteps[state] = step;
}

void ResetDispatcher() {
  for (TStepFunc& step : gStateSteps) step = nullptr;
  gOtherInstance = 0;
  gExitPending = 0;
}
