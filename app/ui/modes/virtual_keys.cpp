// Windows virtual-key codes of Qt's keys.
#include "ui/modes/virtual_keys.h"

namespace {

int32_t KeypadCode(int qtKey, bool numLockOn) {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return vk::kNumpad0 + (qtKey - Qt::Key_0);
  switch (qtKey) {
    case Qt::Key_Asterisk: return vk::kMultiply;
    case Qt::Key_Plus: return vk::kAdd;
    case Qt::Key_Minus: return vk::kSubtract;
    case Qt::Key_Period:
    case Qt::Key_Comma: return vk::kDecimal;
    case Qt::Key_Slash: return vk::kDivide;
    case Qt::Key_Enter: return vk::kReturn;
    default: break;
  }
  // The digit keys while NumLock is off.
  struct TKeypadKey {
    int qtKey;
    int32_t digit;
    int32_t navigation;
  };
  static constexpr TKeypadKey kKeys[] = {
      {Qt::Key_Insert, 0, vk::kInsert}, {Qt::Key_End, 1, vk::kEnd},     {Qt::Key_Down, 2, vk::kDown},
      {Qt::Key_PageDown, 3, vk::kNext}, {Qt::Key_Left, 4, vk::kLeft},   {Qt::Key_Clear, 5, vk::kClear},
      {Qt::Key_Right, 6, vk::kRight},   {Qt::Key_Home, 7, vk::kHome},   {Qt::Key_Up, 8, vk::kUp},
      {Qt::Key_PageUp, 9, vk::kPrior},
  };
  for (const TKeypadKey& key : kKeys) {
    if (key.qtKey == qtKey) return numLockOn ? vk::kNumpad0 + key.digit : key.navigation;
  }
  if (qtKey == Qt::Key_Delete) return numLockOn ? vk::kDecimal : vk::kDelete;
  return 0;
}

}  // namespace

int32_t WindowsKeyCode(int qtKey, Qt::KeyboardModifiers modifiers, bool numLockOn) {
  if (modifiers & Qt::KeypadModifier) return KeypadCode(qtKey, numLockOn);
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) return qtKey;
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return vk::kF1 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace: return vk::kBack;
    case Qt::Key_Tab: return vk::kTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::kReturn;
    case Qt::Key_Shift: return vk::kShift;
    case Qt::Key_Control: return vk::kControl;
    case Qt::Key_Alt: return vk::kMenu;
    case Qt::Key_Escape: return vk::kEscape;
    case Qt::Key_Space: return vk::kSpace;
    case Qt::Key_PageUp: return vk::kPrior;
    case Qt::Key_PageDown: return vk::kNext;
    case Qt::Key_End: return vk::kEnd;
    case Qt::Key_Home: return vk::kHome;
    case Qt::Key_Left: return vk::kLeft;
    case Qt::Key_Up: return vk::kUp;
    case Qt::Key_Right: return vk::kRight;
    case Qt::Key_Down: return vk::kDown;
    case Qt::Key_Insert: return vk::kInsert;
    case Qt::Key_Delete: return vk::kDelete;
    case Qt::Key_Clear: return vk::kClear;
    default: return 0;
  }
}
