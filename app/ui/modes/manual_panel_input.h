// The manual move panel's input without its widgets: which jog a button or
// keypad key at a place on the screen means (the machine's axes lie on the
// screen as parameter TO says), the keyboard as the panel previews it, the
// typed step size, the output boxes and the menus. The Qt panel calls these;
// the tests drive them without it. Keys are Windows virtual-key codes
// (ui/modes/virtual_keys.h).
#pragma once

#include <cstdint>
#include <string_view>

// Where a jog button sits: the cross of X and Y, the Z column, the 4th-axis row.
enum class TScreenJog : int32_t {
  Right, Left, Top, Bottom, TopRight, TopLeft, BottomLeft, BottomRight, ZPlus, ZMinus, FourthPlus, FourthMinus,
};

// FahrenButton: the jog of the machine that lies at the place, slow or fast.
void JogAtScreen(TScreenJog place, bool fast);

struct TPanelKey {
  int32_t code;  // virtual-key code
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// What the panel does itself after a key-down.
enum class TPanelKeyEffect {
  Pass,           // the key goes on to the control that has the focus
  Swallow,        // it goes no further
  ToggleSpindle,  // a click on SpindelSignal, then the key goes on
  ToggleCoolant,  // a click on KuehlerSignal, then the key goes on
  NextStep,       // the step box shows the next step; swallowed
};

// The keyboard as the panel sees it before its controls (FormKeyDown,
// FormKeyUp). A held jog key jogs until its release; releasing a key that
// started a point move does not stop that move.
class TManualPanelKeys {
 public:
  // stepBoxFocused: RasterBox has the keyboard focus; pointKeys: AnfahrenButton
  // is enabled (no move runs); fourthAxis: the machine has one.
  TPanelKeyEffect KeyDown(const TPanelKey& key, bool stepBoxFocused, bool pointKeys, bool fourthAxis);
  void KeyUp(int32_t code);
  // Every key counts as let go (the panel lost the keyboard): as the release
  // of the held key.
  void JogKeysLetGo();
  // A jog button's own key-up (BtnYPlusSlowKeyUp).
  void JogButtonKeyUp();
  // An Anfahren menu item started a move: the key that chose it must not stop it.
  void PointMoveChosen() { otherKeyHandled_ = true; }
  bool KeyboardJogActive() const { return keyboardJog_; }

 private:
  bool JogKey(const TPanelKey& key, bool fourthAxis);
  void PointKey(const TPanelKey& key);

  bool keyboardJog_ = false;
  bool otherKeyHandled_ = false;
};

// RasterBoxExit: the typed step size in micrometres, by its unit ("mm",
// "cm", "inch" or anything with an "i", "m"; millimetres without one); a
// decimal comma or point, blanks ignored, read the same in every locale;
// 0 when it does not parse. Longer texts than 51 characters are cut.
int32_t ParseTypedStep(std::string_view text);
// The typed step taken: the custom step, or continuous jogging for 0, below
// 0 and above 10 m. False when continuous (the box then shows "endlos").
bool TakeTypedStep(std::string_view text);

// SpindelSignalClick (kind 1), KuehlerSignalClick (kind 2) with the box's new
// state: the output switched to it where the mode can; whether the output is
// on, which the box shows. A box that showed on over an output the mode left
// off (offline, a move under way) would have the next click switch it on.
// While the hood is open the output is refused on (error 12); off it may go.
bool OutputBoxClicked(int32_t kind, bool checked);

// PopupClick on a menu item by its name: the Speichern menu sets a point,
// the Anfahren menu moves to one (true then).
bool PopupClick(std::string_view item);
