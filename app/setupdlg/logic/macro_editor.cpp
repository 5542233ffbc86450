// The macro editor page's commands: the kinds table, list lines, loading a
// command into the editor, building one from it, and the list edits.
#include "setupdlg/logic/macro_editor.h"

#include <cmath>
#include <cstdio>

#include "core/base/param_table.h"
#include "core/seams/ui_texts.h"

namespace {

constexpr int32_t kMacroTexts = 4;
constexpr int32_t kInchUnit = 2;
constexpr double kMicronsPerInch = 25400.0;
constexpr int32_t kHighestNumber = 255;
// Opcodes whose number may name a fixed output or input.
constexpr int32_t kSetOutput = 35;
constexpr int32_t kClearOutput = 36;
constexpr int32_t kWaitInput = 31;
constexpr int32_t kSpeedOpcode = 20;
constexpr int32_t kDwellOpcode = 30;

// One unsigned whole-number field and number 0, so GeneralKind finds these rows by opcode alone.
constexpr TMacroKind Whole(int32_t word, int32_t opcode, int32_t digits) {
  return {word, opcode, 0, 1, false, digits, false, {"", "", ""}};
}
// The axis letters given decide the field count, and fields fill a, b and c in that order, not by
// axis: with "X" and "Z", the Z length is stored in b.
constexpr TMacroKind Move(int32_t word, int32_t opcode, const char* x, const char* y = nullptr, const char* z = nullptr) {
  const int32_t count = z != nullptr ? 3 : y != nullptr ? 2 : 1;
  return {word, opcode, 0, count, true, 3, true, {x, y != nullptr ? y : "", z != nullptr ? z : ""}};
}
// No value fields. A nonzero number is matched against the command's a; rows with number 0 are
// found by opcode alone.
constexpr TMacroKind Fixed(int32_t word, int32_t opcode, int32_t number) {
  return {word, opcode, number, 0, false, 0, false, {"", "", ""}};
}

// Rows with number 0 must keep distinct opcodes, because GeneralKind returns the first match. The
// order is also the one MacroKinds hands out.
constexpr TMacroKind kKinds[] = {
    Whole(140, 30, 5), Whole(141, 31, 3), Whole(142, 32, 3), Whole(143, 35, 3), Whole(144, 36, 3),
    {145, 20, 0, 1, true, 4, false, {"", "", ""}},
    Move(146, 1, "X"), Move(147, 2, "Y"), Move(148, 3, "Z"), Move(149, 4, "X", "Y"), Move(150, 5, "X", "Z"),
    Move(151, 6, "Y", "Z"), Move(152, 7, "X", "Y", "Z"), Move(244, 18, "4"), Move(245, 8, "X"), Move(246, 9, "Y"),
    Move(247, 10, "Z"), Move(248, 19, "4"),
    Fixed(153, 35, 242), Fixed(154, 36, 242), Fixed(155, 35, 243), Fixed(156, 36, 243),
    Fixed(157, 35, 244), Fixed(158, 36, 244), Fixed(159, 35, 245), Fixed(160, 36, 245),
    Fixed(161, 35, 246), Fixed(162, 36, 246), Fixed(163, 35, 247), Fixed(164, 36, 247),
    Fixed(165, 35, 248), Fixed(166, 36, 248), Fixed(167, 35, 249), Fixed(168, 36, 249),
    Fixed(169, 31, 219), Fixed(170, 31, 255),
    Fixed(217, 37, 0), Fixed(218, 38, 0), Fixed(219, 39, 0), Fixed(220, 40, 0),
    Move(221, 41, "X"), Move(222, 42, "Y"), Move(223, 43, "Z"), Move(224, 44, "4"),
    Fixed(308, 45, 0),
};

// Micrometres per display unit.
double MicronsPerUnit() { return Param(param::EINH) == kInchUnit ? kMicronsPerInch : 1000.0; }

std::string Word(int32_t word) { return UiTextUtf8(kMacroTexts, word); }

// The kind of a command that has no fixed number, by opcode.
const TMacroKind* GeneralKind(int32_t opcode) {
  for (const TMacroKind& kind : kKinds) {
    // The number test skips the named outputs and inputs: opcode 35 gives word 143, not 153.
    if (kind.opcode == opcode && kind.number == 0) return &kind;
  }
  return nullptr;
}

// A named output or input wins over the general kind: opcode 35 with a = 242 gives word 153, while
// a = 7 falls through to word 143 and shows 7 as its field.
const TMacroKind* KindOfCommand(const TMacroNode& node) {
  if (node.opcode == kWaitInput || node.opcode == kSetOutput || node.opcode == kClearOutput) {
    for (const TMacroKind& kind : kKinds) {
      if (kind.opcode == node.opcode && kind.number != 0 && kind.number == node.a) return &kind;
    }
  }
  return GeneralKind(node.opcode);
}

// Rounds to the nearest micrometre, halves away from zero: 12.3456 mm becomes 12346, and 0.5 inch
// becomes 12700.
int32_t ToMicrons(double value) { return static_cast<int32_t>(std::lround(value * MicronsPerUnit())); }

// Returns the pointer that leads to the line's command, either the list head or the previous
// node's next, so edits need no special case for the first line. A line past the end gives the
// final null link. The macro number must have passed ValidMacro, as it indexes gMacroLists.
TMacroNode*& LinkAt(int32_t macro, int32_t line) {
  TMacroNode** link = &gMacroLists[macro];
  for (int32_t i = 0; i < line && *link != nullptr; ++i) link = &(*link)->next;
  return *link;
}

bool ValidMacro(int32_t macro) { return macro >= kFirstMacro && macro <= kLastMacro; }

}  // namespace

std::span<const TMacroKind> MacroKinds() { return kKinds; }

const TMacroKind* FindMacroKind(int32_t word) {
  for (const TMacroKind& kind : kKinds) {
    if (kind.word == word) return &kind;
  }
  return nullptr;
}

std::string FormatMicrons(int32_t value) {
  char text[32];
  // Padded to six characters: 1500 in millimetres gives " 1.500", so a list line shows two spaces
  // before it.
  std::snprintf(text, sizeof text, "%6.3f", value / MicronsPerUnit());
  return text;
}

std::string MacroCommandLine(const TMacroNode& node) {
  const TMacroKind* kind = KindOfCommand(node);
  if (kind == nullptr) return "dummy";
  std::string line = Word(kind->word);
  if (kind->fieldCount == 0) return line;
  const std::array<int32_t, 3> values = {node.a, node.b, node.c};
  for (int32_t field = 0; field < kind->fieldCount; ++field) {
    line += ' ';
    // Whole-number kinds have a single field, so a is the only value they print.
    line += kind->real ? FormatMicrons(values[static_cast<std::size_t>(field)]) : std::to_string(values[0]);
  }
  return line;
}

TLoadedCommand LoadMacroCommand(const TMacroNode& node) {
  TLoadedCommand loaded;
  const TMacroKind* kind = KindOfCommand(node);
  // An unknown opcode leaves word 0 and all values zero. Kinds without fields set the word but
  // also leave the values at zero.
  if (kind == nullptr) return loaded;
  loaded.word = kind->word;
  const std::array<int32_t, 3> values = {node.a, node.b, node.c};
  for (int32_t field = 0; field < kind->fieldCount; ++field) {
    const int32_t value = values[static_cast<std::size_t>(field)];
    loaded.values[static_cast<std::size_t>(field)] = kind->real ? value / MicronsPerUnit() : value;
  }
  return loaded;
}

TMacroNode BuildMacroCommand(const TMacroEditCommand& command, std::array<double, 3>& values) {
  TMacroNode node{command.opcode, 0, 0, 0, nullptr};
  // A named output or input is complete with its number; the field values are neither read nor
  // changed.
  if (command.number != 0) {
    node.a = command.number;
    return node;
  }
  const TMacroKind* kind = GeneralKind(command.opcode);
  if (kind == nullptr || kind->fieldCount == 0) return node;
  if (kind->real) {
    node.a = ToMicrons(values[0]);
    if (kind->fieldCount > 1) node.b = ToMicrons(values[1]);
    if (kind->fieldCount > 2) node.c = ToMicrons(values[2]);
    // Compared after conversion, so both sides are in stored units. With GMX at 50000 and
    // millimetres shown, a typed 60 is stored as 50000 and its field becomes 50.
    if (command.opcode == kSpeedOpcode && node.a > Param(param::GMX)) {
      node.a = Param(param::GMX);
      values[0] = node.a / MicronsPerUnit();
    }
    return node;
  }
  node.a = static_cast<int32_t>(std::lround(values[0]));
  // The dwell is exempt from the limit: 300 stays 300 for opcode 30 but becomes 255 for opcode 35.
  if (command.opcode != kDwellOpcode && node.a > kHighestNumber) {
    node.a = kHighestNumber;
    values[0] = kHighestNumber;
  }
  return node;
}

void InsertMacroCommand(int32_t macro, int32_t line, const TMacroNode& command) {
  if (!ValidMacro(macro)) return;
  // A negative line inserts at the front, one past the end appends.
  TMacroNode*& link = LinkAt(macro, line < 0 ? 0 : line);
  // The old link becomes the new node's next before link is overwritten, which keeps the rest of
  // the list attached. The next of the passed command is ignored.
  link = new TMacroNode{command.opcode, command.a, command.b, command.c, link};
  gMacrosChanged = 1;
}

void ReplaceMacroCommand(int32_t macro, int32_t line, const TMacroNode& command) {
  if (!ValidMacro(macro)) return;
  TMacroNode*& link = LinkAt(macro, line < 0 ? 0 : line);
  // A line past the end of a non-empty macro changes nothing; only an empty macro gets a new node,
  // whatever the line.
  if (link == nullptr && gMacroLists[macro] != nullptr) return;
  if (link == nullptr) link = new TMacroNode{0, 0, 0, 0, nullptr};
  // Copied member by member so that the node's own next, and the commands after it, stay in place.
  link->opcode = command.opcode;
  link->a = command.a;
  link->b = command.b;
  link->c = command.c;
  gMacrosChanged = 1;
}

bool DeleteMacroCommand(int32_t macro, int32_t line) {
  if (!ValidMacro(macro) || line < 0) return false;
  TMacroNode*& link = LinkAt(macro, line);
  if (link == nullptr) return false;
  TMacroNode* gone = link;
  // The list is relinked before the node is freed, since its next must still be readable here.
  link = gone->next;
  delete gone;
  gMacrosChanged = 1;
  return true;
}
