// The program-state stack.
#include "core/base/state_stack.h"

#include <cstdio>

#include "core/base/error_messages.h"
#include "core/base/protocol_trace.h"

int32_t gProgramState = psIdle;
int32_t gStateStack[kStateStackSize] = {};
int32_t gStateDepth = 0;

namespace {

// Beside each saved state and the current one (index gStateDepth).
bool gStarted[kStateStackSize + 1] = {};
// The states up to this depth were on the stack when the dispatcher last
// ran a step (a pop lowers it): what lies above was pushed since.
int32_t gSettledDepth = 0;
TPusher gPusher;

// The lowest depth above which the pusher may find only its own: -1 for
// the operator (the whole stack), the stepping state's depth, the topmost
// depth of the state a window pushes for (the operator's when it is gone).
int32_t PusherDepth() {
  switch (gPusher.kind) {
    case TPusherKind::Step:
      return gPusher.value < gStateDepth ? gPusher.value : gStateDepth;
    case TPusherKind::State:
      for (int32_t depth = gStateDepth; depth >= 0; --depth) {
        if (StateAtDepth(depth) == gPusher.value) return depth;
      }
      return -1;
    default:
      return -1;
  }
}

// The state that acts and was there at the last step, in the way of the
// push (the lowest one); -1 when none is.
int32_t StateInTheWay() {
  if (gPusher.kind == TPusherKind::LinkSupervision) return -1;
  const int32_t from = PusherDepth();
  const int32_t settled = gSettledDepth < gStateDepth ? gSettledDepth : gStateDepth;
  for (int32_t depth = from + 1; depth <= settled; ++depth) {
    const int32_t below = StateAtDepth(depth);
    if (!StateActs(below)) continue;
    // Above a running state its own chains work for it.
    if (from >= 0 && below == psCommand) continue;
    return below;
  }
  return -1;
}

// The note is written once for a run of refusals between two steps of the
// dispatcher that leave the stack as it was (a caller that pushes twice for
// one command).
int32_t gLastRefusalDepth = -1;
int32_t gLastRefusalState = -1;

void NoteRefusal(int32_t state, int32_t running) {
  if (gLastRefusalDepth == gStateDepth && gLastRefusalState == gProgramState) return;
  gLastRefusalDepth = gStateDepth;
  gLastRefusalState = gProgramState;
  char note[64];
  std::snprintf(note, sizeof note, "State %d refused: %d runs", state, running);
  ProtocolNote(note);
}

}  // namespace

bool StateActs(int32_t state) { return state != psIdle && state != psFileLoaded && state != psQuestion; }

TPushScope::TPushScope(TPusher pusher) : outer_(gPusher) { gPusher = pusher; }
TPushScope::~TPushScope() { gPusher = outer_; }
TPusher CurrentPusher() { return gPusher; }

bool PushRefused(int32_t state) { return StateActs(state) && StateInTheWay() >= 0; }

bool PushState(int32_t state) {
  if (gStateDepth >= kStateStackSize) {
    ShowError(kStateStackFull, 0, nullptr);
    return false;
  }
  if (StateActs(state)) {
    const int32_t running = StateInTheWay();
    if (running >= 0) {
      NoteRefusal(state, running);
      return false;
    }
  }
  gStateStack[gStateDepth++] = gProgramState;
  gProgramState = state;
  gStarted[gStateDepth] = false;
  gLastRefusalDepth = -1;
  return true;
}

void SettleStateStack() {
  gSettledDepth = gStateDepth;
  gLastRefusalDepth = -1;
}

int32_t StateStackOp(int32_t op, int32_t state) {
  switch (op) {
    case soPush:
      PushState(state);
      return gProgramState;
    case soPop:
      if (gStateDepth <= 0) {
        ShowError(kStateStackEmpty, 0, nullptr);
        return gProgramState;
      }
      gProgramState = gStateStack[--gStateDepth];
      if (gSettledDepth > gStateDepth) gSettledDepth = gStateDepth;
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

bool StateRunsMacros(int32_t state) {
  for (int32_t runner : kStatesThatRunMacros) {
    if (state == runner) return true;
  }
  return false;
}

bool ProgramAtRest() { return gProgramState == psIdle || gProgramState == psFileLoaded; }

bool StateStarted(int32_t depth) { return depth >= 0 && depth <= gStateDepth && gStarted[depth]; }

void MarkCurrentStateStarted() { gStarted[gStateDepth] = true; }

void ResetStateStack() {
  gProgramState = psIdle;
  gStateDepth = 0;
  gSettledDepth = 0;
  gPusher = TPusher{};
  gLastRefusalDepth = gLastRefusalState = -1;
  for (int32_t& saved : gStateStack) saved = psIdle;
  for (bool& started : gStarted) started = false;
}
