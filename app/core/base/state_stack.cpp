// The program-state stack.
#include "core/base/state_stack.h"

#include "core/base/error_messages.h"

int32_t gProgramState = psIdle;
int32_t gStateStack[kStateStackSize] = {};
int32_t gStateDepth = 0;

namespace {

// Beside each saved state and the current one (index gStateDepth).
bool gStarted[kStateStackSize + 1] = {};

}  // namespace

int32_t StateStackOp(int32_t op, int32_t state) {
  switch (op) {
    case soPush:
      if (gStateDepth >= kStateStackSize) {
        ShowError(kStateStackFull, 0, nullptr);
        return gProgramState;
      }
      gStateStack[gStateDepth++] = gProgramState;
      gProgramState = state;
      gStarted[gStateDepth] = false;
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
      gStarted[gStateDepth] = false;
      return state;
    case soPeek:
      return gStateDepth > 0 ? gStateStack[gStateDepth - 1] : gProgramState;
    default:  // soGet, and any unknown code
      return gProgramState;
  }
}

bool OwnsNoMotion(int32_t state) { return state == psCommand || state == psQuestion; }

int32_t MotionOwnerDepth() {
  int32_t depth = gStateDepth;
  while (depth >= 0 && OwnsNoMotion(StateAtDepth(depth))) --depth;
  return depth;
}

int32_t StateAtDepth(int32_t depth) {
  if (depth == gStateDepth) return gProgramState;
  return depth >= 0 && depth < gStateDepth ? gStateStack[depth] : -1;
}

bool ProgramAtRest() { return gProgramState == psIdle || gProgramState == psFileLoaded; }

bool StateStarted(int32_t depth) { return depth >= 0 && depth <= gStateDepth && gStarted[depth]; }

void MarkCurrentStateStarted() { gStarted[gStateDepth] = true; }

void ResetStateStack() {
  gProgramState = psIdle;
  gStateDepth = 0;
  for (int32_t& saved : gStateStack) saved = psIdle;
  for (bool& started : gStarted) started = false;
}
