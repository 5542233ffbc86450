// Qt key events as Windows key-down codes and key-press characters.
#include <QKeyEvent>

#include "ui/widgets/key_stroke.h"
#include "ui/widgets/windows_keys.h"
#include "widgets_fixture.h"
#include <gtest/gtest.h>

namespace {

// Key events come from the application's keyboard, as in the program;
// without an application Qt makes a keyboard of its own that nothing frees.
class KeyStrokeTest : public ::testing::Test {
 protected:
  KeyStrokeTest() { App(); }
};

// One key event and what it must become. A virtualKey of 0 means that no key code is expected, and
// kNoCharacter that the key types nothing.
struct TStrokeCase {
  int qtKey;
  Qt::KeyboardModifiers modifiers;
  // UTF-16 and ended by a zero, as QString::fromUtf16 needs when it gets no length; empty where
  // the event carries no text.
  const char16_t* text;
  int32_t virtualKey;
  // A code of the Windows code page, not Unicode: the euro sign, U+20AC, is expected as 0x80.
  int32_t character;
};

TEST_F(KeyStrokeTest, KeysAsWindowsSplitsThem) {
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  const Qt::KeyboardModifiers pad = Qt::KeypadModifier;
  // The rows pair keys that are easily confused: 7 and minus have other key codes on the keypad
  // but the same character. Ctrl+N has no text yet gives 14, the letter's place in the alphabet.
  // Delete carries the text 0x7F but must type nothing, while Backspace does give a character.
  const TStrokeCase cases[] = {
      {Qt::Key_A, none, u"a", 'A', 'a'},
      {Qt::Key_A, Qt::ShiftModifier, u"A", 'A', 'A'},
      {Qt::Key_N, Qt::ControlModifier, u"", 'N', 14},
      {Qt::Key_7, none, u"7", '7', '7'},
      {Qt::Key_7, pad, u"7", vk::Numpad0 + 7, '7'},
      {Qt::Key_Minus, none, u"-", vk::OemMinus, '-'},
      {Qt::Key_Minus, pad, u"-", vk::Subtract, '-'},
      {Qt::Key_Plus, pad, u"+", vk::Add, '+'},
      {Qt::Key_Comma, pad, u",", vk::Decimal, ','},
      {Qt::Key_Period, none, u".", vk::OemPeriod, '.'},
      {Qt::Key_Return, none, u"\r", vk::Return, kCharReturn},
      {Qt::Key_Enter, pad, u"", vk::Return, kCharReturn},
      {Qt::Key_Backspace, none, u"\b", vk::Back, kCharBackspace},
      {Qt::Key_Escape, none, u"\x1b", vk::Escape, kCharEscape},
      {Qt::Key_Delete, none, u"\x7f", vk::Delete, kNoCharacter},
      {Qt::Key_Left, none, u"", vk::Left, kNoCharacter},
      {Qt::Key_PageDown, none, u"", vk::Next, kNoCharacter},
      {Qt::Key_F7, none, u"", vk::F1 + 6, kNoCharacter},
      {Qt::Key_Adiaeresis, none, u"\u00e4", vk::OemAe, 0xE4},
      {Qt::Key_At, none, u"@", 0, '@'},
      {Qt::Key_unknown, none, u"\u20ac", 0, 0x80},            // the euro sign is in the code page
      {Qt::Key_unknown, none, u"\u0142", 0, kNoCharacter},  // a character it lacks
  };
  for (const TStrokeCase& c : cases) {
    // The event is only converted, never sent, so no widget or focus is needed.
    const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers, QString::fromUtf16(c.text));
    const TKeyStroke stroke = KeyStrokeOf(event);
    EXPECT_EQ(stroke.virtualKey, c.virtualKey) << std::hex << c.qtKey;
    EXPECT_EQ(stroke.character, c.character) << std::hex << c.qtKey;
  }
}

TEST_F(KeyStrokeTest, ShiftStates) {
  // Two modifiers at once, with Ctrl left out, show that each state is read by itself.
  const QKeyEvent event(QEvent::KeyPress, Qt::Key_X, Qt::ShiftModifier | Qt::AltModifier, "X");
  const TKeyStroke stroke = KeyStrokeOf(event);
  EXPECT_TRUE(stroke.shift);
  EXPECT_TRUE(stroke.alt);
  EXPECT_FALSE(stroke.ctrl);
}

}  // namespace
