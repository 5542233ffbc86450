// The macro editor page without widgets: the 45 command kinds, a command's
// line in the command list, the command built from the editor's fields, and
// the edits of one macro list.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/params/macro_file.h"

// A command kind of the kinds list: its word (the entry of text table 4),
// the opcode and fixed number it stores, and its value fields.
struct TMacroKind {
  int32_t word;
  int32_t opcode;
  int32_t number;      // the output or input of a named kind; 0 otherwise
  int32_t fieldCount;  // 0..3
  bool real;           // lengths and the speed; else whole numbers
  int32_t digits;      // integer digits of each field
  bool sign;
  std::array<const char*, 3> letters;  // axis letter beside each field
};

// The kinds in the order of the kinds list.
std::span<const TMacroKind> MacroKinds();
// The kind of a word of text table 4; nullptr for any other entry.
const TMacroKind* FindMacroKind(int32_t word);

// gMacroEditCommand: the command in the editor.
struct TMacroEditCommand {
  int32_t opcode = 0;
  int32_t number = 0;
};

// A stored length or speed in the display unit (inches when EINH is 2), "%6.3f".
std::string FormatMicrons(int32_t value);
// The command's line in the command list (UTF-8, as the list shows it).
std::string MacroCommandLine(const TMacroNode& node);

// What loading a command puts in the editor: the kind's word (0 for an
// opcode the page does not know) and the field values in the display unit.
struct TLoadedCommand {
  int32_t word = 0;
  std::array<double, 3> values{};
};
TLoadedCommand LoadMacroCommand(const TMacroNode& node);

// The command the editor builds from its field values (display unit).
// Lengths and the speed are rounded to whole micrometres; a speed above
// GMX and a number above 255 are clamped, and the clamped value goes back
// into its field.
TMacroNode BuildMacroCommand(const TMacroEditCommand& command, std::array<double, 3>& values);

// Edits of macro 1..99 at a command line (from 0). Insert puts the command
// before the line's command (as the only command of an empty macro); replace
// overwrites the line's command (creates the only one of an empty macro);
// delete unlinks and frees it, false when the line holds none. Each edit
// sets gMacrosChanged.
void InsertMacroCommand(int32_t macro, int32_t line, const TMacroNode& command);
void ReplaceMacroCommand(int32_t macro, int32_t line, const TMacroNode& command);
bool DeleteMacroCommand(int32_t macro, int32_t line);
