// What a lost link holds back.
#include "core/link/offline_gate.h"

#include <string_view>

#include "core/base/controller_status.h"
#include "core/base/protocol_trace.h"
#include "core/link/line_kinds.h"

#include "core/base/state_stack.h"
#include "core/link/hood_gate.h"
#include "core/link/link_loss.h"

namespace {

uint32_t gRefusals = 0;
// An activity that outlived the link ends (EndActivityThatOutlivedTheLink):
// the state that owned the motion then, and its depth on the stack.
bool gEndingWithoutMoves = false;
int32_t gEndingState = psIdle;
int32_t gEndingDepth = -1;

// The ending activity owns the motion: a state pushed above it since (the
// session-start macro the connect starts) is not what the reconnect ends.
bool EndingActivityOwnsTheMotion() {
  return gEndingWithoutMoves && MotionOwnerDepth() == gEndingDepth && StateAtDepth(gEndingDepth) == gEndingState;
}

bool Acts(std::string_view line) {
  const TLineEffect effect = ClassifyLine(line);
  switch (effect.kind) {
    case TLineKind::Motion:
    case TLineKind::Homing:
      return true;
    case TLineKind::Outputs:
      for (int32_t i = 0; i < effect.switchCount; ++i) {
        if (effect.switches[i].on) return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace

bool LinkTakesActingLines() { return !gOffline && !gConnectPending; }

void EndActivityThatOutlivedTheLink() {
  if (gOffline) return;
  const int32_t owner = StateAtDepth(MotionOwnerDepth());
  if (owner == psIdle || owner == psFileLoaded) return;
  if (!gMachineMoving) gEvMoveDone = 1;
  gEndingWithoutMoves = true;
  gEndingDepth = MotionOwnerDepth();
  gEndingState = owner;
  LatchLinkLost();
}

bool ActivityEndsWithoutMoves() { return EndingActivityOwnsTheMotion(); }

bool MovesOnItsOwn() { return !EndingActivityOwnsTheMotion() && !HoodRefuses(); }

void SettleActivityEnd() {
  if (!gEndingWithoutMoves) return;
  if (StateAtDepth(gEndingDepth) != gEndingState || gEndingDepth > gStateDepth) {
    gEndingWithoutMoves = false;  // it has gone
    return;
  }
  if (LinkLostLatched() || MotionOwnerDepth() != gEndingDepth) return;
  if (!MotionMayRun()) gEndingWithoutMoves = false;  // it stands by its table
}

bool OfflineHoldsLine(const char* line) {
  if ((LinkTakesActingLines() && !EndingActivityOwnsTheMotion()) || line == nullptr) return false;
  bool held = false;
  ForEachLine(line, [&](std::string_view one) { held = held || Acts(one); });
  return held;
}

void RefuseOfflineLine(const char* line) {
  ProtocolHeldLine(LinkTakesActingLines() ? "Activity ends after the reconnect" : "Link offline", line);
  ++gRefusals;
  LatchLinkLost();
}

uint32_t OfflineRefusals() { return gRefusals; }

void ForgetActivityEnd() { gEndingWithoutMoves = false; }

void ResetOfflineGate() {
  gEndingWithoutMoves = false;
  gRefusals = 0;
}
