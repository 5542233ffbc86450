// The program-state stack.
#include "core/base/state_stack.h"

#include "core/base/error_messages.h"

int32_t gProgramState = psIdle;
int32_t gStateStack[kStateStackSize] = {};
int32_t gStateDepth = 0;

int32_t StateStackOp(int32_t op, int32_t state) {
  switch (op) {
    case soPush:
      if (gStateDepth >= kStateStackSize) {
        ShowError(kStateStackFull, 0, nullptr);
        return gProgramState;
      }
      gStateStack[gStateDepth++] = gProgramState;
      gProgramState = state;
      return gProgramState;
    case soPop:
      if (gStateDepth <= 0) {
        ShowError(kStateStackEmpty, 0, nullptr);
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

void ResetStateStack() {
  gProgramState = psIdle;
  gStateDepth = 0;
  for (int32_t& saved : gStateStack) saved = psIdle;
}
