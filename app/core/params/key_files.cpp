// Reader of the KEY and KEYS key-binding files.
#include "core/params/key_files.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "core/base/line_tokens.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/text_file_io.h"

// Fills one table of key codes, indexed by slot, from text lines that pair a slot name with a
// number. Each line is split into name and code, the name is looked up without regard to case, and
// the code is stored at the slot found, so a later line for the same slot wins. The KEYS path
// empties the table, skips to the section that parameter SS numbers and hands the open stream to
// the line reader that KEY files use.
int32_t gKeyBindings[kKeyBindingCount] = {};
int32_t gKeyBindingsLoaded = 0;

namespace {

// The position is the slot number, so the order must match TKeySlot. A name left out would shift
// the later ones and leave a null pointer at the end, which FindKeySlot would go on to read.
constexpr const char* kKeySlotNames[kKeySlotsUsed] = {
    "alt", "shift", "start", "stop", "movexp", "movexm", "moveyp", "moveym", "movezp", "movezm",
    "set0z", "settoollift", "setz", "setmaxz", "set0zblock", "settoolliftblock", "setzblock",
    "setmaxzblock", "move0z", "movetoollift", "movez", "movemaxz", "spindle", "mister", "set0xy",
    "move0xy", "reference", "setparkxy", "moveparkxy", "setparkz", "moveparkz", "spindlespeedovrp",
    "spindlespeedovrm", "feedrateovrxyp", "feedrateovrxym", "feedrateovrzp", "feedrateovrzm", "esc",
    "menu", "set0x", "set0y", "move0x", "move0y", "setparkx", "setparky", "moveparkx", "moveparky",
    "setdist", "setdist001m", "setdist01m", "setdist1m", "setdist10m", "setdist100m",
    "setdist001i", "setdist01i", "setdist1i", "setdist10i", "setdistendless", "move4p", "move4m",
    "set04", "move04", "molette", "quit", "moveparkxyz",
};

bool OpensSection(const std::string& line) { return !line.empty() && line.front() == '['; }

// "name=code", "name code" or "name<tab>code". The code token is delimited by
// blanks only, so in "start = 13" it is "=" and binds 0.
void ReadBindingLine(std::string_view line) {
  TTokenCursor cursor(line);
  const std::string_view name = cursor.Next(" =\t");
  // A name beginning with "*" makes the whole line a comment.
  if (name.empty() || name.front() == '*') return;
  const std::string_view code = cursor.Next(" \r\n");
  if (code.empty()) return;
  const int32_t slot = FindKeySlot(std::string(name).c_str());
  // Unknown names are skipped; a section's opening line ends here too, since no slot name begins
  // with "[".
  if (slot >= 0) gKeyBindings[slot] = AtolInt32(code);
}

}  // namespace

const char* KeySlotName(int32_t slot) {
  return slot >= 0 && slot < kKeySlotsUsed ? kKeySlotNames[slot] : "";
}

int32_t FindKeySlot(const char* name) {
  if (name == nullptr) return -1;
  const std::string upper = UpperAscii(name);
  for (int32_t slot = 0; slot < kKeySlotsUsed; ++slot) {
    if (UpperAscii(kKeySlotNames[slot]) == upper) return slot;
  }
  return -1;
}

void ClearKeyBindings() {
  for (int32_t& code : gKeyBindings) code = 0;
}

void ReadKeyFile(std::FILE* file) {
  TTextLineReader reader(file);
  std::string line;
  // The first line is a binding line even when it opens a section: a KEYS
  // section is read from the line after its own opening line.
  for (bool first = true; reader.Next(line); first = false) {
    if (!first && OpensSection(line)) break;
    ReadBindingLine(line);
  }
}

void ReadKeysFile() {
  std::FILE* file = OpenOwnFile(ProgramFileName("KEYS"));
  if (file == nullptr) {
    ProtocolNote("KeysFile not found");
    return;
  }
  ProtocolNote("DeleteKeys ok");
  ClearKeyBindings();
  const int32_t section = gParamTable[param::SS].value;
  // With SS at 0 or below no section is chosen, and the bindings stay cleared.
  if (section <= 0) {
    gKeyBindingsLoaded = 0;
  } else {
    char note[32];
    std::snprintf(note, sizeof note, "ReadKeysFile %d", section);
    ProtocolNote(note);
    TTextLineReader reader(file);
    std::string line;
    // The count is tested before the next line is fetched, so the loop stops right after the
    // chosen opening line. With SS = 2 it consumes everything through the second "[" line.
    for (int32_t opened = 0; opened < section && reader.Next(line);) {
      if (OpensSection(line)) ++opened;
    }
    // A second reader carries on from the stream's position, which relies on the first having
    // taken no more than the lines it returned.
    ReadKeyFile(file);
    gKeyBindingsLoaded = 1;
  }
  std::fclose(file);
}

void ResetKeyBindings() {
  ClearKeyBindings();
  gKeyBindingsLoaded = 0;
}
