// The controller's keypad while a machine mode runs: the modes' key handlers
// (called by the key timer) share one record of the held modifiers.
#pragma once

#include <cstdint>

// One waiting key as its modified code (+1000 alt, +2000 shift held); 0 when
// none waits.
int32_t TakeModeKey();
// The same, with the key as it came in raw (for handing it back with UngetKey).
int32_t TakeModeKey(int32_t& raw);
// Whether the code is bound to the key slot stop or esc.
bool IsStopKey(int32_t code);

// No modifier held.
void ResetModeKeys();
