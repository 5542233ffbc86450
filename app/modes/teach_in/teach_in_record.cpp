// Recording after a jog (sub-step 41): nothing when the machine did not move
// (the end of a chain), a line, or the via and end points of an arc; lowered
// moves and arcs go straight on to the next jog. And the keypad during idle.
#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "core/params/key_files.h"
#include "core/params/key_modifiers.h"
#include "modes/shared/mode_keys.h"
#include "modes/teach_in/teach_in.h"
#include "modes/teach_in/teach_in_state.h"
#include "modes/teach_in/teach_in_window.h"

namespace {

constexpr int32_t kJogSlots[] = {ksMoveXPlus, ksMoveXMinus, ksMoveYPlus, ksMoveYMinus,
                                 ksMoveZPlus, ksMoveZMinus, ksAlt};

// The key that ended the jog is not meant for teach-in.
void DropOneKey() {
  if (KeyAvailable()) NextKey();
}

bool StartsAJog(int32_t code) {
  for (int32_t slot : kJogSlots) {
    if (KeyBound(slot, code)) return true;
  }
  return false;
}

}  // namespace

void RecordAfterJog() {
  TTeachInState& state = TeachIn();
  const TAxes pos = MachineAxes();
  if (pos == state.last && state.arcState != 2) {
    DiscardKeys();
    gTeachInSubStep = kTeachInIdle;
    return;
  }
  const TTeachInContext context = LineContext();
  switch (state.arcState) {
    case 0:
      AddTeachInLine(PositionLine(context, pos, state.last, false));
      state.last = pos;
      DropOneKey();
      if (context.rapid) {
        gTeachInSubStep = kTeachInIdle;
      } else {
        JogFor(2, 41);
      }
      return;
    case 1:
      state.p2 = pos;
      state.arcState = 2;
      DropOneKey();
      JogFor(4, 41);
      return;
    default:
      AddTeachInLine(ArcLine(context, state.p1, state.p2, pos, state.last));
      state.last = pos;
      state.p1 = pos;
      state.arcState = 1;
      DropOneKey();
      JogFor(3, 41);
      return;
  }
}

void TeachInKeys() {
  if (!gKeypadActive) return;
  int32_t raw = 0;
  const int32_t code = TakeModeKey(raw);
  if (code == 0) return;
  if (StartsAJog(code)) {
    // Manual jogging takes the key: a motion key starts its jog at once.
    UngetKey(raw);
    if (TeachInWindow().Enabled(TTeachInControls::Recording)) {
      TeachLine();
    } else {
      TeachZeroPoint();
    }
    return;
  }
  if (KeyBound(ksStart, code) && TeachInWindow().Enabled(TTeachInControls::Arc)) TeachArc();
}
