// A Qt key event as every form of the main program reads a key: the Windows
// key-down code (virtual key) and the character of the key-press that
// follows it, the way Windows splits one key into WM_KEYDOWN and WM_CHAR.
// The main window, the job and manual-move windows and the typed edit field
// all take their keys through KeyStrokeOf.
#pragma once

#include <Qt>

#include <cstdint>

class QKeyEvent;

inline constexpr int32_t kNoCharacter = -1;

struct TKeyStroke {
  int32_t virtualKey = 0;            // vk:: code (ui/widgets/windows_keys.h); 0: none
  int32_t character = kNoCharacter;  // the key-press's Windows-1252 code; kNoCharacter: none
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

TKeyStroke KeyStrokeOf(const QKeyEvent& event);
// The key-down code of a Qt key; keys of the numeric pad by the pad modifier.
int32_t VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);
