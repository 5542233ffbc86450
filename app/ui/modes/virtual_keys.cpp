// The manual move panel's virtual-key codes of Qt's keys.
#include "ui/modes/virtual_keys.h"

#include "ui/widgets/key_stroke.h"

namespace {

// The digit a keypad key carries besides its navigation meaning; -1 for none.
int32_t KeypadDigit(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Insert: return 0;
    case Qt::Key_End: return 1;
    case Qt::Key_Down: return 2;
    case Qt::Key_PageDown: return 3;
    case Qt::Key_Left: return 4;
    case Qt::Key_Clear: return 5;
    case Qt::Key_Right: return 6;
    case Qt::Key_Home: return 7;
    case Qt::Key_Up: return 8;
    case Qt::Key_PageUp: return 9;
    default: return -1;
  }
}

}  // namespace

int32_t WindowsKeyCode(int qtKey, Qt::KeyboardModifiers modifiers, bool numLockOn) {
  if (numLockOn && (modifiers & Qt::KeypadModifier)) {
    if (const int32_t digit = KeypadDigit(qtKey); digit >= 0) return vk::Numpad0 + digit;
    if (qtKey == Qt::Key_Delete) return vk::Decimal;
  }
  return VirtualKeyOf(qtKey, modifiers);
}
