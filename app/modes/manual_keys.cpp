// ManualKeys: the controller keypad in the manual mode. A held motion key
// jogs (fast while alt is held) until its release; the keypad repeats a held
// key, which goes straight to the long move. Pressing or letting go of alt
// during a jog stops it and restarts it at the other speed once the machine
// stands. Start, stop, esc, menu and reference leave the mode to the main
// window, which then takes the key.
#include <cstdint>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/link/key_queue.h"
#include "core/params/key_files.h"
#include "core/params/key_modifiers.h"
#include "core/seams/mode_control.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/manual/manual_window.h"
#include "modes/manual_mode.h"
#include "modes/points/points.h"

namespace {

// ManualKeys handles at most one key a call, taking a waiting deferred key before the queue, and
// tests it in a fixed order: stop, leaving keys, motion keys, alt and shift, releases, then the
// action table. mode.lastMotionKey is nonzero from the start of a jog until a motion key's
// release, and meanwhile holds back leaving and the table's actions. A speed change goes through
// mode.deferredKey: ChangeSpeed stores the jog's key there, and a later call replays it into Jog
// once the machine stands idle.
constexpr int32_t kRepeatedJog = 11;  // the long move at once

struct TMotionKey {
  int32_t slot;
  int32_t axis;
  bool positive;
};
// The direction is the one for an unturned Z axis; Jog swaps it for axis 2 when ZAXDIS is set.
constexpr TMotionKey kMotionKeys[] = {
    {ksMoveXPlus, 0, true},  {ksMoveXMinus, 0, false}, {ksMoveYPlus, 1, true},  {ksMoveYMinus, 1, false},
    {ksMoveZPlus, 2, true},  {ksMoveZMinus, 2, false}, {ksMove4Plus, 3, true},  {ksMove4Minus, 3, false},
};

enum class TKeyAction { SetPoint, MoveToPoint, SetThenLift, StepIndex, NextStep, ToggleBox };
struct TActionKey {
  int32_t slot;
  TKeyAction action;
  int32_t value;  // the kind, the step index
  const char* box = nullptr;
};
// Searched from the top with the modifiers added to the key, so the first bound row wins.
constexpr TActionKey kActionKeys[] = {
    {ksSet0Z, TKeyAction::SetThenLift, spZeroPointZ},
    {ksSetZ, TKeyAction::SetThenLift, spToolDepth},
    {ksSetMaxZ, TKeyAction::SetThenLift, spMaxDepth},
    {ksSpindle, TKeyAction::ToggleBox, 0, "SpindelSignal"},
    {ksMister, TKeyAction::ToggleBox, 0, "KuehlerSignal"},
    {ksMoveParkXY, TKeyAction::MoveToPoint, mpParkPositionXY},
    {ksMoveParkXYZ, TKeyAction::MoveToPoint, mpParkPosition},
    {ksMoveParkX, TKeyAction::MoveToPoint, mpParkPositionX},
    {ksMoveParkY, TKeyAction::MoveToPoint, mpParkPositionY},
    {ksMoveParkZ, TKeyAction::MoveToPoint, mpParkPositionZ},
    {ksSetParkXY, TKeyAction::SetPoint, spParkPositionXY},
    {ksSetParkX, TKeyAction::SetPoint, spParkPositionX},
    {ksSetParkY, TKeyAction::SetPoint, spParkPositionY},
    {ksSetParkZ, TKeyAction::SetPoint, spParkPositionZ},
    {ksMove0XY, TKeyAction::MoveToPoint, mpZeroPointXY},
    {ksMove0X, TKeyAction::MoveToPoint, mpZeroPointX},
    {ksMove0Y, TKeyAction::MoveToPoint, mpZeroPointY},
    {ksMove04, TKeyAction::MoveToPoint, mpZeroPoint4},
    {ksSet0XY, TKeyAction::SetPoint, spZeroPointXY},
    {ksSet0X, TKeyAction::SetPoint, spZeroPointX},
    {ksSet0Y, TKeyAction::SetPoint, spZeroPointY},
    {ksSet04, TKeyAction::SetPoint, spZeroPoint4},
    {ksSetDist, TKeyAction::NextStep, 0},
    {ksSetDist001m, TKeyAction::StepIndex, 1},
    {ksSetDist01m, TKeyAction::StepIndex, 2},
    {ksSetDist1m, TKeyAction::StepIndex, 3},
    {ksSetDist10m, TKeyAction::StepIndex, 4},
    {ksSetDist100m, TKeyAction::StepIndex, 5},
    {ksSetDist001i, TKeyAction::StepIndex, 6},
    {ksSetDist01i, TKeyAction::StepIndex, 7},
    {ksSetDist1i, TKeyAction::StepIndex, 8},
    {ksSetDist10i, TKeyAction::StepIndex, 9},
    {ksSetDistEndless, TKeyAction::StepIndex, kContinuousJog},
    {ksSet0ZBlock, TKeyAction::MoveToPoint, mpProbeZeroPointZ},
    {ksSetMaxZBlock, TKeyAction::MoveToPoint, mpProbeMaxDepth},
    {ksSetZBlock, TKeyAction::MoveToPoint, mpProbeToolDepth},
};

// An unbound slot holds 0; without that test a key equal to kKeyReleaseOffset would count as the
// release of every unbound slot.
bool Released(int32_t slot, int32_t key) { return gKeyBindings[slot] != 0 && key == gKeyBindings[slot] + kKeyReleaseOffset; }

const TMotionKey* MotionKey(int32_t key) {
  for (const TMotionKey& motion : kMotionKeys) {
    if (KeyBound(motion.slot, key)) return &motion;
  }
  return nullptr;
}

bool MotionKeyReleased(int32_t key) {
  for (const TMotionKey& motion : kMotionKeys) {
    if (Released(motion.slot, key)) return true;
  }
  return false;
}

// Press codes get the offsets of the held modifiers, both if both are held. Release codes start at
// kKeyReleaseOffset and stay as they are.
int32_t WithModifiers(int32_t key) {
  if (key >= kKeyReleaseOffset) return key;
  return key + (gAltHeld ? kAltHeldOffset : 0) + (gShiftHeld ? kShiftHeldOffset : 0);
}

void Jog(const TMotionKey& motion, int32_t key) {
  TManualMode& mode = ManualMode();
  // Z+ and Z- change places with the Z axis turned.
  const bool turned = motion.axis == 2 && Param(param::ZAXDIS) != 0;
  const bool positive = turned ? !motion.positive : motion.positive;
  if (gAltHeld) {
    JogFast(motion.axis, positive);
  } else {
    JogSlow(motion.axis, positive);
  }
  // This must follow the jog call, to override the sub-step it leaves, and precede the update of
  // lastMotionKey. A restart after a speed change also carries the same key, so it too goes
  // straight to sub-step 11.
  if (key == mode.lastMotionKey) gManualSubStep = kRepeatedJog;
  mode.lastMotionKey = key;
}

// Alt pressed or let go during a jog: it stops and restarts at the other speed.
void ChangeSpeed(bool altHeld) {
  TManualMode& mode = ManualMode();
  gAltHeld = altHeld ? 1 : 0;
  // Without a jog only the flag changes, and the next motion key picks its speed from it.
  if (mode.lastMotionKey == 0) return;
  mode.deferredKey = mode.lastMotionKey;
  StopManual();
}

void ShowStep(int32_t index) {
  SetJogStep(index);
  // The box is given the step read back after setting, not the index asked for.
  ManualWindow().SetStepIndex(GetJogStep());
}

void RunAction(const TActionKey& key) {
  switch (key.action) {
    case TKeyAction::SetPoint: SetPoint(key.value); return;
    case TKeyAction::MoveToPoint: MoveToPoint(key.value); return;
    // The lift height is worked out from the stored zero point when MoveToPoint runs, so the point
    // has to be set first.
    case TKeyAction::SetThenLift:
      SetPoint(key.value);
      MoveToPoint(mpLift);
      return;
    case TKeyAction::StepIndex: ShowStep(key.value); return;
    // Step 8 goes to 9; from 9 on it wraps to kContinuousJog.
    case TKeyAction::NextStep: ShowStep(GetJogStep() >= 9 ? kContinuousJog : GetJogStep() + 1); return;
    case TKeyAction::ToggleBox:
      ManualWindow().Click(key.box);
      return;
  }
}

}  // namespace

void ManualKeys() {
  // Below msIdle the queue is not read, so its keys stay there for a later call.
  if (gManualSubStep < msIdle) return;
  TManualMode& mode = ManualMode();
  int32_t key = 0;
  // Until the machine stands, the deferred key waits and the queue is still read, so a release can
  // cancel the restart.
  if (!gMachineMoving && gManualSubStep == msIdle && mode.deferredKey != 0) {
    key = mode.deferredKey;
    mode.deferredKey = 0;
  } else if (KeyAvailable()) {
    key = NextKey();
  }
  if (key == 0) return;
  const int32_t code = WithModifiers(key);
  const bool motionHeld = mode.lastMotionKey != 0;

  if (KeyBound(ksStop, key) && !ManualControlsEnabled()) {
    StopManualMove();
    return;
  }
  // Only the reference key is compared with its modifiers; the other four leave the mode whether
  // or not alt or shift is held.
  const bool leaves = KeyBound(ksStart, key) || KeyBound(ksStop, key) || KeyBound(ksEsc, key) ||
                      KeyBound(ksMenu, key) || KeyBound(ksReference, code);
  if (leaves && !motionHeld) {
    // The raw key goes back, without the modifier offsets.
    UngetKey(key);
    EndManual();
    return;
  }
  if (const TMotionKey* motion = MotionKey(key)) {
    // Outside msIdle the key is used up without effect, which discards the repeats of a held key
    // while its jog runs.
    if (gManualSubStep == msIdle) Jog(*motion, key);
    return;
  }
  if (KeyBound(ksAlt, key) || Released(ksAlt, key)) {
    ChangeSpeed(KeyBound(ksAlt, key));
    return;
  }
  if (KeyBound(ksShift, key) || Released(ksShift, key)) {
    gShiftHeld = KeyBound(ksShift, key) ? 1 : 0;
    return;
  }
  if (MotionKeyReleased(key)) {
    StopManual();
    // Clears a restart that a speed change left waiting; otherwise the jog would begin again with
    // no key held.
    mode.deferredKey = 0;
    mode.lastMotionKey = 0;
    return;
  }
  if (motionHeld) return;
  for (const TActionKey& action : kActionKeys) {
    if (KeyBound(action.slot, code)) {
      RunAction(action);
      return;
    }
  }
}
