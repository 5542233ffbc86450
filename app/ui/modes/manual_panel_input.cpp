// The manual move panel's input without its widgets.
#include "ui/modes/manual_panel_input.h"

#include <string>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "modes/manual/manual.h"
#include "modes/points/points.h"
#include "ui/modes/virtual_keys.h"

namespace {

// Turns the panel's input into calls of the manual mode, without touching a widget. Screen
// directions are rotated onto the machine axes and become straight or diagonal jogs, whether they
// come from a button or a keypad key. TManualPanelKeys keeps two flags between key-down and
// key-up, which decide whether a release stops the machine. The remaining functions parse a typed
// step, switch an output and map menu names to points, and their results tell the panel what to
// show or do next.
constexpr int32_t kLongestStep_um = 10000000;
constexpr std::size_t kTypedStepSize = 51;

// The screen's directions (right and up positive) on the machine's X and Y.
struct TDirection {
  int32_t x;
  int32_t y;
};

// Z and fourth-axis places give 0,0, but JogAtScreen handles those before it asks.
TDirection OnScreen(TScreenJog place) {
  switch (place) {
    case TScreenJog::Right: return {1, 0};
    case TScreenJog::Left: return {-1, 0};
    case TScreenJog::Top: return {0, 1};
    case TScreenJog::Bottom: return {0, -1};
    case TScreenJog::TopRight: return {1, 1};
    case TScreenJog::TopLeft: return {-1, 1};
    case TScreenJog::BottomLeft: return {-1, -1};
    case TScreenJog::BottomRight: return {1, -1};
    default: return {0, 0};
  }
}

// TO turns the screen onto the machine by quarter turns.
TDirection OnMachine(TDirection screen) {
  switch (Param(param::TO)) {
    // With TO at 1, Right (1,0) becomes (0,-1), a jog in Y minus, and Top (0,1) becomes (1,0), X
    // plus.
    case 1: return {screen.y, -screen.x};
    case 2: return {-screen.x, -screen.y};
    case 3: return {-screen.y, screen.x};
    default: return screen;
  }
}

// Axis numbers are 0 for X, 1 for Y, 2 for Z and 3 for the fourth axis.
void Jog(int32_t axis, bool positive, bool fast) {
  if (fast) {
    JogFast(axis, positive);
  } else {
    JogSlow(axis, positive);
  }
}

struct TKeypadJog {
  int32_t code;
  TScreenJog place;
};
// Numpad0 and Decimal are left out because they depend on the fourth axis; JogKey tests them
// separately.
constexpr TKeypadJog kKeypadJogs[] = {
    {vk::Numpad0 + 6, TScreenJog::Right},      {vk::Numpad0 + 4, TScreenJog::Left},
    {vk::Numpad0 + 8, TScreenJog::Top},        {vk::Numpad0 + 2, TScreenJog::Bottom},
    {vk::Numpad0 + 9, TScreenJog::TopRight},   {vk::Numpad0 + 7, TScreenJog::TopLeft},
    {vk::Numpad0 + 1, TScreenJog::BottomLeft}, {vk::Numpad0 + 3, TScreenJog::BottomRight},
    {vk::Add, TScreenJog::ZPlus},              {vk::Subtract, TScreenJog::ZMinus},
};

// The point keys: the kind moved to without Shift, set with it.
struct TPointKey {
  int32_t code;
  int32_t kind;
};
constexpr TPointKey kPointKeys[] = {
    {vk::F1 + 8, mpParkPosition}, {vk::F1 + 3, mpZeroPointXY}, {'X', mpZeroPointX},
    {'Y', mpZeroPointY},           {'Z', mpZeroPointZ},
};

}  // namespace

void JogAtScreen(TScreenJog place, bool fast) {
  // A nonzero ZAXDIS swaps the two Z directions: ZPlus then jogs axis 2 negative. The X, Y and
  // fourth-axis jogs do not depend on it.
  const bool turned = Param(param::ZAXDIS) != 0;
  switch (place) {
    case TScreenJog::ZPlus: Jog(2, !turned, fast); return;
    case TScreenJog::ZMinus: Jog(2, turned, fast); return;
    case TScreenJog::FourthPlus: Jog(3, true, fast); return;
    case TScreenJog::FourthMinus: Jog(3, false, fast); return;
    default: break;
  }
  const TDirection machine = OnMachine(OnScreen(place));
  if (machine.x != 0 && machine.y != 0) {
    // Quadrants count counterclockwise from X plus, Y plus: 0 is (+,+), 1 (-,+), 2 (-,-), 3 (+,-).
    // TopRight with TO at 1 turns into (1,-1) and so gives quadrant 3.
    const int32_t quadrant = machine.y > 0 ? (machine.x > 0 ? 0 : 1) : (machine.x > 0 ? 3 : 2);
    JogDiagonal(quadrant, fast);
  } else if (machine.x != 0) {
    Jog(0, machine.x > 0, fast);
  } else {
    Jog(1, machine.y > 0, fast);
  }
}

TPanelKeyEffect TManualPanelKeys::KeyDown(const TPanelKey& key, bool stepBoxFocused, bool pointKeys,
                                          bool fourthAxis) {
  otherKeyHandled_ = false;
  TPanelKeyEffect effect = TPanelKeyEffect::Pass;
  // Esc, S, K and Space are examined before the step box test below, so they work while the box
  // has the focus.
  if (key.code == vk::Escape) {
    StopManualMove();
    effect = TPanelKeyEffect::Swallow;
  } else if (key.code == 'S') {
    effect = TPanelKeyEffect::ToggleSpindle;
  } else if (key.code == 'K') {
    effect = TPanelKeyEffect::ToggleCoolant;
  } else if (key.alt && key.code == vk::F1 + 3) {
    // Alt+F4 is the system's close key. Returning here also keeps it from being taken as plain F4,
    // which would move to a point.
    return TPanelKeyEffect::Swallow;
  } else if (key.code == vk::Space) {
    // Steps run up to 9 and then start again at continuous jogging.
    SetJogStep(GetJogStep() >= 9 ? kContinuousJog : GetJogStep() + 1);
    return TPanelKeyEffect::NextStep;
  }
  // Digits typed into the step box must not jog. Ctrl and Shift are pressed ahead of the key they
  // modify; if they set keyboardJog_, that key would be taken for a repeat and ignored.
  if (stepBoxFocused || key.code == vk::Control || key.code == vk::Shift) return effect;
  // The system repeats a held key; the jog it started runs on by itself.
  if (keyboardJog_) return effect;
  if (JogKey(key, fourthAxis)) effect = TPanelKeyEffect::Swallow;
  // Set for whatever key gets this far, even one that starts no jog. Its release then ends in
  // StopManual unless otherKeyHandled_ is set.
  keyboardJog_ = true;
  if (pointKeys) PointKey(key);
  return effect;
}

// Returns true if the key is a jog key; Ctrl selects the fast jog. Without a fourth axis, Numpad0
// and Decimal are no jog keys.
bool TManualPanelKeys::JogKey(const TPanelKey& key, bool fourthAxis) {
  for (const TKeypadJog& jog : kKeypadJogs) {
    if (jog.code == key.code) {
      JogAtScreen(jog.place, key.ctrl);
      return true;
    }
  }
  if (!fourthAxis) return false;
  if (key.code == vk::Numpad0) {
    JogAtScreen(TScreenJog::FourthPlus, key.ctrl);
    return true;
  }
  if (key.code == vk::Decimal) {
    JogAtScreen(TScreenJog::FourthMinus, key.ctrl);
    return true;
  }
  return false;
}

void TManualPanelKeys::PointKey(const TPanelKey& key) {
  for (const TPointKey& point : kPointKeys) {
    if (point.code != key.code) continue;
    if (key.shift) {
      SetPoint(point.kind);
    } else {
      MoveToPoint(point.kind);
    }
    // Tells the coming release that this key started no jog, so that it does not call StopManual.
    otherKeyHandled_ = true;
    return;
  }
  switch (key.code) {
    case vk::F1 + 4: SetPoint(spAreaLowerLeft); break;
    case vk::F1 + 5: SetPoint(spAreaUpperRight); break;
    // F3, F7 and F8 do nothing here, but count as handled, so their release stops nothing.
    case vk::F1 + 2:
    case vk::F1 + 6:
    case vk::F1 + 7: break;
    default: return;
  }
  otherKeyHandled_ = true;
}

void TManualPanelKeys::KeyUp(int32_t code) {
  // Ctrl only chose the speed at the start of the jog; letting it go leaves the jog running. Any
  // other release counts, without a check of which key started it.
  if (code == vk::Control) return;
  JogKeysLetGo();
}

// Both flags are cleared, so a second call, say on deactivation and then on hiding, does nothing
// more.
void TManualPanelKeys::JogKeysLetGo() {
  if (keyboardJog_) {
    keyboardJog_ = false;
    if (!otherKeyHandled_) StopManual();
  }
  otherKeyHandled_ = false;
}

// The panel calls this after KeyUp, which has already cleared keyboardJog_ unless the key was
// Ctrl. So on a jog button, releasing Ctrl stops as well.
void TManualPanelKeys::JogButtonKeyUp() {
  if (keyboardJog_) {
    keyboardJog_ = false;
    StopManual();
  }
  otherKeyHandled_ = false;
}

int32_t ParseTypedStep(std::string_view typed) {
  std::string text(typed.substr(0, kTypedStepSize));
  // Micrometres per hundredth of the unit.
  int32_t factor = 10;
  // The order of the searches matters: "mm" and "cm" must be found before the single "m", which
  // both contain. The text is cut at the unit, so only the number remains.
  if (const std::size_t at = text.find("mm"); at != std::string::npos) {
    text.resize(at);
  } else if (const std::size_t cm = text.find("cm"); cm != std::string::npos) {
    text.resize(cm);
    factor = 100;
  } else if (const std::size_t inch = text.find('i'); inch != std::string::npos) {
    text.resize(inch);
    factor = 254;
  } else if (const std::size_t m = text.find('m'); m != std::string::npos) {
    text.resize(m);
    factor = 10000;
  }
  if (const std::size_t comma = text.find(','); comma != std::string::npos) text[comma] = '.';
  std::string number;
  for (char c : text) {
    if (c != ' ' && c != '\t') number += c;
  }
  // "0,5 mm" gives 0.5 * 100 * 10 = 500, "2 cm" gives 20000 and "1 inch" 25400.
  const double step_um = ParseReal(number) * 100.0 * factor;
  // Decimal fractions are not exact in binary: 0.29 mm would truncate to 289.
  constexpr double kRounding = 1e-6;
  // The nudge points away from zero because truncation goes towards it. It is far too small to
  // lift a real fraction: 0.0005 mm is 0.5 and still becomes 0.
  return TruncateToInt32(step_um + (step_um < 0 ? -kRounding : kRounding));
}

bool TakeTypedStep(std::string_view text) {
  const int32_t step_um = ParseTypedStep(text);
  // Exactly 10 m is still accepted. Anything outside the range sets continuous jogging, so the
  // previous step does not stay in force.
  if (step_um <= 0 || step_um > kLongestStep_um) {
    SetJogStep(kContinuousJog);
    return false;
  }
  SetCustomJogStep(step_um);
  return true;
}

bool OutputBoxClicked(int32_t kind, bool checked) {
  // A reference, not a copy: the return below must see the value after SwitchOutputs has run.
  const uint8_t& output = kind == 1 ? gSpindleOn : gCoolantOn;
  if (checked != (output != 0)) {
    // The mode toggles; it refuses offline, while a move runs, and a
    // switch-on with the hood open.
    SwitchOutputs(kind);
  }
  return output != 0;
}

bool PopupClick(std::string_view item) {
  struct TMenuItem {
    std::string_view name;
    int32_t kind;
  };
  // The names must match the object names given in BuildControls. Each appears in only one of the
  // two tables, so the name alone tells setting from moving.
  static constexpr TMenuItem kSetItems[] = {
      {"Nullpunkt1", spZeroPointXYZ}, {"NullpunktXY1", spZeroPointXY},   {"NullpunktX1", spZeroPointX},
      {"NullpunktY1", spZeroPointY},  {"NullpunktZ1", spZeroPointZ},     {"Parkposition1", spParkPosition},
      {"ZTiefe", spToolDepth},        {"MaxZTiefe", spMaxDepth},         {"Nullpunkt4", spZeroPoint4},
  };
  static constexpr TMenuItem kMoveItems[] = {
      {"Nullpunkt2", mpZeroPointXYZ}, {"NullpunktXY2", mpZeroPointXY},  {"NullpunktX2", mpZeroPointX},
      {"NullpunktY2", mpZeroPointY},  {"NullpunktZ2", mpZeroPointZ},    {"Parkposition2", mpParkPosition},
      {"Nullpunkt42", mpZeroPoint4},  {"SBNullpunktZ", mpProbeZeroPointZ}, {"SBMaxZ", mpProbeMaxDepth},
      {"SBTiefeZ", mpProbeToolDepth},
  };
  for (const TMenuItem& set : kSetItems) {
    if (set.name == item) {
      SetPoint(set.kind);
      return false;
    }
  }
  for (const TMenuItem& move : kMoveItems) {
    if (move.name == item) {
      MoveToPoint(move.kind);
      return true;
    }
  }
  // An unknown name does nothing and counts as no move.
  return false;
}
