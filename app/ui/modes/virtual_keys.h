// Windows virtual-key codes of Qt's keys, for the windows whose key handling
// is written in them. The numeric keypad is told apart by Qt's keypad
// modifier; with NumLock asked for, its arrow and page keys count as the
// digits printed on them, as they do where NumLock can be forced on.
#pragma once

#include <Qt>

#include <cstdint>

namespace vk {
inline constexpr int32_t kBack = 0x08;
inline constexpr int32_t kTab = 0x09;
inline constexpr int32_t kClear = 0x0C;
inline constexpr int32_t kReturn = 0x0D;
inline constexpr int32_t kShift = 0x10;
inline constexpr int32_t kControl = 0x11;
inline constexpr int32_t kMenu = 0x12;  // Alt
inline constexpr int32_t kEscape = 0x1B;
inline constexpr int32_t kSpace = 0x20;
inline constexpr int32_t kPrior = 0x21;
inline constexpr int32_t kNext = 0x22;
inline constexpr int32_t kEnd = 0x23;
inline constexpr int32_t kHome = 0x24;
inline constexpr int32_t kLeft = 0x25;
inline constexpr int32_t kUp = 0x26;
inline constexpr int32_t kRight = 0x27;
inline constexpr int32_t kDown = 0x28;
inline constexpr int32_t kInsert = 0x2D;
inline constexpr int32_t kDelete = 0x2E;
// '0'..'9' and 'A'..'Z' are their ASCII codes.
inline constexpr int32_t kNumpad0 = 0x60;  // .. kNumpad0 + 9
inline constexpr int32_t kMultiply = 0x6A;
inline constexpr int32_t kAdd = 0x6B;
inline constexpr int32_t kSubtract = 0x6D;
inline constexpr int32_t kDecimal = 0x6E;
inline constexpr int32_t kDivide = 0x6F;
inline constexpr int32_t kF1 = 0x70;  // .. kF1 + 11 for F12
}  // namespace vk

// The virtual-key code of a Qt key; 0 for a key without one.
int32_t WindowsKeyCode(int qtKey, Qt::KeyboardModifiers modifiers, bool numLockOn);
