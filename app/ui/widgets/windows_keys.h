// The Windows key codes the forms of the main program react to: the
// key-down code of a key (its virtual key) and the character codes of the
// key-press that follows it. Every window maps a Qt key event to them once
// (ui/widgets/key_stroke.h) and compares only these.
#pragma once

#include <cstdint>

namespace vk {

inline constexpr int32_t Back = 8;
inline constexpr int32_t Tab = 9;
inline constexpr int32_t Clear = 12;
inline constexpr int32_t Return = 13;
inline constexpr int32_t Shift = 16;
inline constexpr int32_t Control = 17;
inline constexpr int32_t Menu = 18;  // Alt
inline constexpr int32_t Pause = 19;
inline constexpr int32_t Capital = 20;
inline constexpr int32_t Escape = 27;
inline constexpr int32_t Space = 32;
inline constexpr int32_t Prior = 33;  // Page Up
inline constexpr int32_t Next = 34;   // Page Down
inline constexpr int32_t End = 35;
inline constexpr int32_t Home = 36;
inline constexpr int32_t Left = 37;
inline constexpr int32_t Up = 38;
inline constexpr int32_t Right = 39;
inline constexpr int32_t Down = 40;
inline constexpr int32_t Snapshot = 44;
inline constexpr int32_t Insert = 45;
inline constexpr int32_t Delete = 46;
// '0'..'9' and 'A'..'Z' are their own codes.
inline constexpr int32_t Digit0 = '0';
inline constexpr int32_t LetterA = 'A';
inline constexpr int32_t LeftWindows = 91;
inline constexpr int32_t Apps = 93;
inline constexpr int32_t Numpad0 = 96;  // Numpad0 + n for the pad's digit n
inline constexpr int32_t Multiply = 106;
inline constexpr int32_t Add = 107;
inline constexpr int32_t Subtract = 109;
inline constexpr int32_t Decimal = 110;
inline constexpr int32_t Divide = 111;
inline constexpr int32_t F1 = 112;  // F1 + n - 1 for Fn, up to F24
inline constexpr int32_t NumLock = 144;
inline constexpr int32_t ScrollLock = 145;
// The keys of the main keyboard's punctuation row as a German keyboard has them.
inline constexpr int32_t OemUe = 186;  // Ü
inline constexpr int32_t OemPlus = 187;
inline constexpr int32_t OemComma = 188;
inline constexpr int32_t OemMinus = 189;
inline constexpr int32_t OemPeriod = 190;
inline constexpr int32_t OemNumberSign = 191;  // #
inline constexpr int32_t OemOe = 192;          // Ö
inline constexpr int32_t OemSharpS = 219;      // ß
inline constexpr int32_t OemAe = 222;          // Ä
inline constexpr int32_t Oem102 = 226;         // < beside the left Shift

}  // namespace vk

// Characters of the key-press (Windows-1252 codes).
inline constexpr char kCharBackspace = 8;
inline constexpr char kCharReturn = 13;
inline constexpr char kCharEscape = 27;
