// The keypad while a machine mode runs.
#include "modes/shared/mode_keys.h"

#include "core/link/key_queue.h"
#include "core/params/key_files.h"
#include "core/params/key_modifiers.h"

namespace {

// Takes waiting keys off the queue and turns them into modified codes, with the modifier state
// held here between calls.
TKeyModifiers gModeKeyModifiers;

}  // namespace

int32_t TakeModeKey() {
  int32_t raw = 0;
  return TakeModeKey(raw);
}

int32_t TakeModeKey(int32_t& raw) {
  raw = 0;
  if (!KeyAvailable()) return 0;
  raw = NextKey();
  // A raw 0 counts as no key and leaves the modifiers untouched.
  if (raw == 0) return 0;
  return TakeModifiedKey(raw, gModeKeyModifiers);
}

bool IsStopKey(int32_t code) { return KeyBound(ksStop, code) || KeyBound(ksEsc, code); }

void ResetModeKeys() { gModeKeyModifiers = TKeyModifiers{}; }
