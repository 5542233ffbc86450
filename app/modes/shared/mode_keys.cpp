// The keypad while a machine mode runs.
#include "modes/shared/mode_keys.h"

#include "core/link/key_queue.h"
#include "core/params/key_files.h"
#include "core/params/key_modifiers.h"

namespace {

TKeyModifiers gModeKeyModifiers;

}  // namespace

int32_t TakeModeKey() {
  if (!KeyAvailable()) return 0;
  const int32_t key = NextKey();
  if (key == 0) return 0;
  return TakeModifiedKey(key, gModeKeyModifiers);
}

bool IsStopKey(int32_t code) { return KeyBound(ksStop, code) || KeyBound(ksEsc, code); }

void ResetModeKeys() { gModeKeyModifiers = TKeyModifiers{}; }
