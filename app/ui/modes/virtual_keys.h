// The Windows virtual-key code of a Qt key for the manual move panel, whose
// key handling is written in them: the shared mapping (ui/widgets/key_stroke.h),
// and with NumLock asked for, the keypad's arrow and page keys count as the
// digits printed on them, as they do where NumLock can be forced on.
#pragma once

#include <Qt>

#include <cstdint>

#include "ui/widgets/windows_keys.h"

// The virtual-key code of a Qt key; 0 for a key without one.
int32_t WindowsKeyCode(int qtKey, Qt::KeyboardModifiers modifiers, bool numLockOn);
