// The keypad's modifier keys.
#include "core/params/key_modifiers.h"

#include "core/params/key_files.h"

namespace {

void TakeModifier(int32_t slot, int32_t key, bool& held) {
  // Without this, an unbound slot (0) would take key 0 as a press and 128 as a release.
  if (gKeyBindings[slot] == 0) return;
  if (key == gKeyBindings[slot]) held = true;
  if (key == gKeyBindings[slot] + kKeyReleaseOffset) held = false;
}

}  // namespace

int32_t TakeModifiedKey(int32_t key, TKeyModifiers& modifiers) {
  // Computed before the flags change: with alt bound to 56, key 56 returns 56, a following 30
  // returns 1030, and the release 184 returns 1184.
  const int32_t code = key + (modifiers.altHeld ? kAltHeldOffset : 0) + (modifiers.shiftHeld ? kShiftHeldOffset : 0);
  TakeModifier(ksAlt, key, modifiers.altHeld);
  TakeModifier(ksShift, key, modifiers.shiftHeld);
  return code;
}

bool KeyBound(int32_t slot, int32_t code) { return gKeyBindings[slot] != 0 && gKeyBindings[slot] == code; }
