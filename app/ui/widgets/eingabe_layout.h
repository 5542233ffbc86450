// Where the controls of the on-screen keypad and keyboard sit: every size
// follows from the dialog's outer width W and height H in units of W/800 and
// H/600, so the same dialog fits any touch screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/widgets/var_edit_logic.h"

struct TRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TScreenSize {
  int32_t width = 0;
  int32_t height = 0;
};

// The dialog's outer size: the field's size, at most the screen's.
TScreenSize EingabeSize(const TEingabeGeometry& geometry, TScreenSize screen);
// The place that centres a dialog of that size on the screen.
TRect CentredOnScreen(TScreenSize size, TScreenSize screen);

// What a button does when pressed.
enum class TKeyAction {
  Character,  // sends `character` to the inner field as a key-press
  Sign,       // "+/-": a key-down of the pad's minus
  Clear,      // "<-": a key-down of Backspace
  Caps,       // toggles upper case of the letter keys
  Enter,
  Abort,
};

struct TKeyButton {
  std::string name;     // object name
  std::string caption;  // Windows-1252
  TRect place;
  TKeyAction action = TKeyAction::Character;
  char character = 0;  // TKeyAction::Character: the character (the button's Tag)
};

struct TEingabeLayout {
  TRect field;  // the inner field before it takes its automatic width
  int32_t fontSize = 0;  // points, of the buttons and the inner field
  std::vector<TKeyButton> buttons;
};

// The keypad TNumEingabe: digits, "." only with fraction digits, "+/-" only with a sign.
TEingabeLayout KeypadLayout(TScreenSize outer, bool point, bool sign);
// The keyboard TStringEingabe: 40 character keys, Space, "<-", Caps, Abort, Enter.
TEingabeLayout KeyboardLayout(TScreenSize outer);
