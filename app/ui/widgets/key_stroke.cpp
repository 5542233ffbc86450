// The one mapping from Qt key events to Windows key codes and characters.
#include "ui/widgets/key_stroke.h"

#include <QKeyEvent>

#include "platform/cp1252.h"
#include "ui/widgets/windows_keys.h"

namespace {

// Returns 0 for a key without a pad code of its own, and VirtualKeyOf then goes on to the general
// codes. Pad Enter and the pad's cursor keys therefore get the same codes as their counterparts on
// the main keyboard.
int32_t NumericPadKey(int qtKey) {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return vk::Numpad0 + (qtKey - Qt::Key_0);
  switch (qtKey) {
    case Qt::Key_Asterisk: return vk::Multiply;
    case Qt::Key_Plus: return vk::Add;
    case Qt::Key_Minus: return vk::Subtract;
    // The decimal key gives a period or a comma depending on the keyboard layout; both are the
    // same key to Windows.
    case Qt::Key_Period:
    case Qt::Key_Comma: return vk::Decimal;
    case Qt::Key_Slash: return vk::Divide;
    default: return 0;
  }
}

// The character of the keys Windows gives a control character, whatever text
// the event carries; Ctrl with a letter gives 1..26.
int32_t ControlCharacter(int qtKey, Qt::KeyboardModifiers modifiers) {
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return kCharReturn;
    case Qt::Key_Backspace: return kCharBackspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return '\t';
    case Qt::Key_Escape: return kCharEscape;
    default: break;
  }
  // Ctrl with Alt is left out because Windows reports AltGr as that pair, and AltGr with a letter
  // can type a real character, such as @ on a German keyboard.
  const bool ctrlOnly = (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
  // Ctrl+A gives 1, Ctrl+C gives 3 and Ctrl+Z gives 26.
  if (ctrlOnly && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey - Qt::Key_A + 1;
  return kNoCharacter;
}

}  // namespace

// The pad is tested first, since Qt uses the same key numbers for pad digits and top-row digits
// and only the modifier tells them apart. The result 0 means that the key has no code here.
int32_t VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers) {
  if (modifiers & Qt::KeypadModifier) {
    if (const int32_t key = NumericPadKey(qtKey); key != 0) return key;
  }
  // Qt numbers letters, digits and function keys in sequence, so an offset is enough: F5 becomes
  // vk::F1 + 4. Qt reports the same key for a and A, so Shift does not change the code.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return vk::LetterA + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return vk::Digit0 + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return vk::F1 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace: return vk::Back;
    // Qt reports Shift+Tab as a key of its own, Backtab. Windows sees the Tab key with Shift held,
    // and KeyStrokeOf passes that on in the shift flag.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vk::Tab;
    case Qt::Key_Clear: return vk::Clear;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Shift: return vk::Shift;
    case Qt::Key_Control: return vk::Control;
    case Qt::Key_Alt: return vk::Menu;
    case Qt::Key_Pause: return vk::Pause;
    case Qt::Key_CapsLock: return vk::Capital;
    case Qt::Key_Escape: return vk::Escape;
    case Qt::Key_Space: return vk::Space;
    case Qt::Key_PageUp: return vk::Prior;
    case Qt::Key_PageDown: return vk::Next;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_Print: return vk::Snapshot;
    case Qt::Key_Insert: return vk::Insert;
    case Qt::Key_Delete: return vk::Delete;
    case Qt::Key_Meta: return vk::LeftWindows;
    case Qt::Key_Menu: return vk::Apps;
    case Qt::Key_NumLock: return vk::NumLock;
    case Qt::Key_ScrollLock: return vk::ScrollLock;
    case Qt::Key_Plus: return vk::OemPlus;
    case Qt::Key_Comma: return vk::OemComma;
    case Qt::Key_Minus: return vk::OemMinus;
    case Qt::Key_Period: return vk::OemPeriod;
    case Qt::Key_NumberSign: return vk::OemNumberSign;
    case Qt::Key_Less: return vk::Oem102;
    case Qt::Key_Udiaeresis: return vk::OemUe;
    case Qt::Key_Odiaeresis: return vk::OemOe;
    case Qt::Key_Adiaeresis: return vk::OemAe;
    case Qt::Key_ssharp: return vk::OemSharpS;
    // Symbols not listed have no key-down code. A slash typed off the pad, for example, gives 0
    // here, yet KeyStrokeOf can still deliver its character.
    default: return 0;
  }
}

// The key code and the character are worked out independently, so either can be missing: F1 has a
// code but types nothing. Callers must test the character against kNoCharacter, not against 0.
TKeyStroke KeyStrokeOf(const QKeyEvent& event) {
  TKeyStroke stroke;
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  stroke.virtualKey = VirtualKeyOf(event.key(), modifiers);
  stroke.shift = modifiers & Qt::ShiftModifier;
  stroke.ctrl = modifiers & Qt::ControlModifier;
  stroke.alt = modifiers & Qt::AltModifier;
  stroke.character = ControlCharacter(event.key(), modifiers);
  const QString text = event.text();
  // A control character found above takes precedence over the event's text. Text of more than one
  // UTF-16 unit is not taken, because a stroke holds a single character.
  if (stroke.character == kNoCharacter && text.size() == 1) {
    const char32_t code = text.at(0).unicode();
    // Delete and the cursor keys carry control codes on some platforms; Windows types nothing for them.
    if (code >= 0x20 && code != 0x7F) {
      // A negative result means that the character has no Windows-1252 code, and the stroke then
      // keeps kNoCharacter.
      const int byte = platform::Cp1252Byte(code);
      if (byte >= 0) stroke.character = byte;
    }
  }
  return stroke;
}
