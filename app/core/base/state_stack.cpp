// Program-state stack and dispatcher.
#include "core/base/state_stack.h"

#include "core/base/error_messages.h"
#include "core/program/core_hooks.h"

int32_t gProgramState = psIdle;
int32_t gStateStack[kStateStackSize] = {};
int32_t gStateDepth = 0;
uint8_t gOtherInstance = 0;
uint8_t gExitPending = 0;
TCoreHooks gCoreHooks;

namespace {

TStepFunc gStateSteps[kHighestProgramState + 1] = {};

// States that the dispatcher steps through a registered function.
bool HasStepFunction(int32_t state) {
  switch (state) {
    case psHoming: case psManual: case psCommand: case psPositionMove: case psJob:
    case psSpecial: case psJoystickCalibrate: case psJoystickMove: case psMacro:
    case psToolChange: case psDigitize: case psTeachIn: case psMachineType:
      return true;
    default:
      return false;
  }
}

void RunIdleDuties() {
  CallHook(gCoreHooks.PollTransferFile);
  CallHook(gCoreHooks.PollFileHandOver);
  CallHook(gCoreHooks.RefreshPositionWindow);
}

}  // namespace

int32_t StateStackOp(int32_t op, int32_t state) {
  switch (op) {
    case soPush:
      if (gStateDepth >= kStateStackSize) {
        ShowError(3, 0, nullptr);
        return gProgramState;
      }
      gStateStack[gStateDepth++] = gProgramState;
      gProgramState = state;
      return gProgramState;
    case soPop:
      if (gStateDepth <= 0) {
        ShowError(2, 0, nullptr);
        return gProgramState;
      }
      gProgramState = gStateStack[--gStateDepth];
      return gProgramState;
    case soSet:
      gProgramState = state;
      return state;
    case soPeek:
      return gStateDepth > 0 ? gStateStack[gStateDepth - 1] : gProgramState;
    default:  // soGet, and any unknown code
      return gProgramState;
  }
}

void RunStateStep() {
  if (gOtherInstance) return;
  const int32_t state = gProgramState;
  if (state < 0 || state > kHighestProgramState) return;

  if (state == psIdle) {
    if (gExitPending) CallHook(gCoreHooks.CloseMainWindow);
    RunIdleDuties();
    return;
  }
  if (state == psFileLoaded) {
    CallHook(gCoreHooks.LoadConvertStep);
    CallHook(gCoreHooks.ShowExtMessages, 1);
    RunIdleDuties();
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

void ResetStateStack() {
  gProgramState = psIdle;
  gStateDepth = 0;
  for (int32_t& saved : gStateStack) saved = psIdle;
  for (TStepFunc& step : gStateSteps) step = nullptr;
  gOtherInstance = 0;
  gExitPending = 0;
}
