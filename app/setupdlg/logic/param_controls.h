// The parameter dialog's controls, described once: for every named control
// its sheet and place, its kind and caption, its text-table entry, and for a
// parameter field the parameter, how the value is shown, the check run when
// the field is left, what a changed value sets off and how OK takes it back.
// The dialog is built, filled, checked, committed and labelled from this
// table alone.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "setupdlg/logic/param_pages.h"

enum class TControlKind : uint8_t {
  Group,         // a group box; controls name it as their parent
  Label,
  Button,
  ValueField,    // the typed edit field (TVarEdit)
  CheckBox,
  RadioButton,   // one choice of a parameter; the choices of one parameter form a group
  ComboBox,      // not editable: only its items can be chosen
  HexField,      // four hexadecimal digits, upper case
  TextField,     // a tool name or a message text
  ReadOnlyText,  // the external editor's path
  ColourBox,     // a tool's colour; a click opens the colour dialog
  Picture,       // a message's picture
};

// What the field shows of the stored value (lengths in micrometres, speeds
// in micrometres per second).
enum class TShownAs : uint8_t {
  None,
  Length,       // millimetres or inches by EINH
  Speed,        // mm/s, mm/min or inch/min by EINH
  Thousandths,  // value / 1000, whatever the unit system
  Number,       // the value
  Item,         // combo box: the item index
  Item90,       // combo box: item index x 90 (degrees)
};

// The check run when the field is left: limits the typed value into the
// parameter's dialog value and shows it again.
enum class TFieldCheck : uint8_t {
  None,
  Item,          // the chosen item's index
  Item90,        // the chosen item's index x 90
  StepPort,      // the hexadecimal step port address, copied to the signal page's edit
  PortAddress,   // a hexadecimal port address of the signal page
  Int,           // TakeIntField
  LimitedInt,    // TakeLimitedIntField
  Length,        // TakeLengthField
  WorkArea,      // TakeWorkAreaField
  SoftLimit,     // TakeSoftLimitField
  Thousandths,   // TakeAxisSpeedField
  SpeedX,        // TakeSpeedFieldX
  SpeedY,        // TakeSpeedFieldY
  SpeedZ,        // TakeSpeedFieldZ
  SpeedXY,       // TakeSpeedFieldXY
  StepRate,      // TakeStepRateField
};

// What a committed change sets off besides gParamsChanged (change_flags.h).
using TChangeFlags = uint16_t;

// How OK takes the parameter back: a plain commit with the row's change
// flags, or one of the steps that differ from it.
enum class TTakeBack : uint8_t {
  Plain,
  NotHere,         // another control's row commits the parameter
  ZeroPointMode,   // NP: a changed origin mode marks the zero point changed
  Language,        // TX: loads the language and labels the windows again
  Stopwatch,       // STOPUHR: shows or closes the stopwatch
  PositionWindow,  // POSANZ: shows or closes the position window
  Repetition,      // AW: off while the start signal WST is off
  FileWindow,      // NCFENSTER: switching it off closes the file list
  ZeroPoint,       // UX, UY, UZ: marks the zero point changed on a referenced machine
  RotaryAxis,      // RAENA
  Tangential,      // SCHNENA: switching it on asks for homing again
  ComPort,         // CC: re-creates the link
  Keypad,          // SS: reads the key bindings again
  BaudRate,        // CB: re-creates the link, without a trace line
  Joystick,        // JSTCK: sets the joystick up again
  StepPort,        // LPT1PORT: rebuilds the pin lists, without a trace line
  ControllerStore, // PCC: the parameters live in the controller
  ToolLengths,     // EDTL: the tool-length fields become editable or read-only
  ToolPage,        // WF, WA, WB: only after the tool sheet was filled
  Message,         // MMELD, MSTOP, MQUIT: into the external-message records
};

// Set-up of a typed edit field: integer or real, digits before and after
// the point, whether a sign may be typed.
struct TFieldFormat {
  bool integer = false;
  uint8_t before = 6;
  uint8_t after = 2;
  bool sign = false;
};

// An entry of the UI text tables; table -1: none.
struct TTextRef {
  int16_t table = -1;
  int16_t entry = -1;
  constexpr bool Exists() const { return table >= 0; }
};

// An item of a combo box: its text as the form defines it and the entry of
// text table 4 that replaces it (-1 none).
struct TComboItem {
  const char* caption;
  int16_t entry = -1;
};

inline constexpr int32_t kNoParam = -1;
// Row of a control placed in its sheet's bar of buttons at the bottom.
inline constexpr int8_t kButtonBar = -1;

// Everything of a control but its name.
struct TControlData {
  TControlKind kind = TControlKind::Label;
  const char* parent = "";   // group box it sits in; "" the sheet
  int8_t row = 0;
  int8_t column = 0;
  int8_t columnSpan = 1;
  const char* caption = "";  // UTF-8, as the form defines it
  TTextRef text;             // the caption's entry, set by form 2
  int32_t param = kNoParam;
  // A second parameter that the same check sets (x4gmax: X4GE after X4GM).
  int32_t secondParam = kNoParam;
  TFieldFormat format;
  TShownAs shown = TShownAs::None;
  TFieldCheck check = TFieldCheck::None;
  TChangeFlags onChange = 0;
  TTakeBack takeBack = TTakeBack::Plain;
  int8_t choice = -1;        // a radio button: the value it stands for
  std::span<const TComboItem> items;
};

// A control of the dialog.
struct TParamControl : TControlData {
  std::string name;
  TParamPage page = TParamPage::Geschw;
};

// Every control, sheet by sheet in tab order, and within a sheet in the
// order of the table (which is the order of the take-back).
std::span<const TParamControl> ParamControls();
// The controls of one sheet.
std::span<const TParamControl> PageControls(TParamPage page);
// The control of a name; nullptr when the dialog has none.
const TParamControl* FindControl(std::string_view name);
// The control of a value field, check box or combo box that shows the
// parameter; nullptr when none does.
const TParamControl* ControlOfParam(int32_t param);
