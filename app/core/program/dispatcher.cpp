// The dispatcher of the program states.
#include "core/program/dispatcher.h"

#include "core/base/controller_status.h"
#include "core/base/state_stack.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_requests.h"
#include "core/commands/command_sequencer.h"
#include "core/link/link_loss.h"
#include "core/link/offline_gate.h"
#include "core/link/stop_watch.h"
#include "core/program/file_hand_over.h"
#include "core/program/hood_interlock.h"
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

// What an opened protective hood stops: the state that owns the motion, by
// its stop (StopMotionOwner). A state that moves from its first step and
// has not begun yet moves nothing: the hood holds it there. A stop that
// already waits for the machine to stand is not asked for again: to its
// state that would be the operator's second Stop, which gives the wait up
// without a word; the hood switches the outputs off, and the stop's watch
// (core/link/stop_watch.h) ends the wait at the controller's standstill or
// gives it up at TOB with its error.
void AbortOnHoodOpen() {
  const int32_t depth = MotionOwnerDepth();
  if (depth < 0 || StopUnconfirmed()) return;
  if (!StateStarted(depth) && StateStartsMotion(StateAtDepth(depth))) return;
  StopMotionOwner();
}

// What a lost link ends when it held a line of the running activity: the
// activity that owns the motion stops as on the hood's opening; a job is
// left to its own end, which reports the loss (the loss stopped it itself,
// StopJobOnLinkLoss), also below its macro. A job the loss did not stop (a
// controller that restarted behind a link that stayed up) is stopped here
// as the loss stops it, so that it ends on that path too, its resume point
// kept, rather than end on a controller that lost its job as though the
// job were done. So is a job below the state that owns the motion, before
// that state's abort asks it to stop its own way.
void EndWhatOutlivedTheLink() {
  const int32_t depth = MotionOwnerDepth();
  if (depth < 0) return;
  const int32_t state = StateAtDepth(depth);
  if (state == psJob || (state == psMacro && StateAtDepth(depth - 1) == psJob)) {
    if (MotionMayRun()) StopOnLinkLoss();
    return;
  }
  StopJobBelowOnLinkLoss(depth);
  AbortOnHoodOpen();
}

// What a state refused at its start leaves for the next one of its kind.
void ForgetRequest(int32_t state) {
  if (state == psHoming) gPositionCheckMode = 0;
  if (state == psPositionMove) gPositionMoveRequest = 0;
  if (state == psToolChange) gToolChangeRequest = 0;
}

// Before the first step of the current state: with the hood open a state
// that starts a motion is refused (error 12, once) and dropped, and with it
// every state below that was pushed to run after it and has not begun (the
// job, jogging, teach-in or digitizing a homing was pushed for). True then.
bool RefuseStartWithHoodOpen() {
  if (!StateStartsMotion(gProgramState) || !HoodRefuses()) return false;
  ProtocolNote("Protective hood open: start refused");
  do {
    ForgetRequest(gProgramState);
    StateStackOp(soPop);
  } while (gStateDepth > 0 && !StateStarted(gStateDepth));
  return true;
}

void RunIdleDuties() {
  PollTransferFile();
  PollFileHandOver();
  Windows().RefreshPositionWindow();
}

// The step of the current state, once the hood has had its say.
void RunCurrentStep(bool refused) {
  if (gOtherInstance || refused) return;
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

}  // namespace

void RunStateStep() {
  // A stop the controller still reports moving TOB after it left is given
  // up before any state steps on: the link goes offline with error 100, its
  // stop and every output off (core/link/stop_watch.h), whatever state
  // waited for it.
  SuperviseStop();
  // What this step pushes, it pushes for the state whose step it is: its
  // homing, tool change, macros, chains and questions.
  SettleStateStack();
  const TPushScope pushes(StepPusher(gStateDepth));
  // A state's first step meets the hood first; a refused one leaves the
  // state it was pushed from (begun already) to the hood's stop, as does the
  // hood opened during this tick's poll (or a mode's line the hood held back
  // in the last step): both before any step runs. Once the step has sent the
  // stop of the motion, the hood's opening switches off every output the
  // program knows on, whoever switched it.
  bool refused = false;
  if (!StateStarted(gStateDepth)) {
    refused = RefuseStartWithHoodOpen();
    MarkCurrentStateStarted();
  }
  const bool hoodOpened = TakeHoodOpened();
  if (hoodOpened || refused) AbortOnHoodOpen();
  if (TakeLinkLost()) EndWhatOutlivedTheLink();
  RunCurrentStep(refused);
  if (hoodOpened) SwitchRecordedOutputsOff();
  SettleActivityEnd();
}

void StopMotionOwner() {
  const int32_t depth = MotionOwnerDepth();
  if (depth < 0) return;
  switch (StateAtDepth(depth)) {
    case psJob: JobControl().CancelJob(); break;
    case psHoming: ModeControl().AbortHoming(); break;
    case psManual: ModeControl().StopManualOnHood(); break;
    case psSpecial: ModeControl().StopMotorTest(); break;
    case psJoystickMove: ModeControl().StopJoystickOnHood(); break;
    case psMacro: {
      const int32_t served = StateAtDepth(depth - 1);
      if (served == psJob) JobControl().CancelJob();
      if (served == psToolChange) ModeControl().AbortToolChange();
      if (served == psHoming) ModeControl().AbortHoming();
      // A macro of its own (the session's start and end macros) moves the
      // machine itself: its motion stops and it ends.
      if (!StateRunsMacros(served)) JobControl().CancelMacro();
      break;
    }
    case psPositionMove: ModeControl().AbortPositionMove(); break;
    case psToolChange: ModeControl().AbortToolChange(); break;
    case psDigitize: ModeControl().AbortDigitize(); break;
    default: break;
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
