// The modifier keys of the controller's keypad: while the key bound to slot
// alt is held a key's code counts 1000 more, while the one bound to slot shift
// is held 2000 more; a key's release arrives as its code + 128. The key
// bindings may hold such modified codes.
#pragma once

#include <cstdint>

inline constexpr int32_t kKeyReleaseOffset = 128;
inline constexpr int32_t kAltHeldOffset = 1000;
inline constexpr int32_t kShiftHeldOffset = 2000;

struct TKeyModifiers {
  bool altHeld = false;
  bool shiftHeld = false;
};

// The key's code with the modifiers held before it came; then the keys of the
// slots alt and shift mark their modifier held, and their releases released.
int32_t TakeModifiedKey(int32_t key, TKeyModifiers& modifiers);
// Whether code is the binding of the key slot (an unbound slot matches nothing).
bool KeyBound(int32_t slot, int32_t code);
