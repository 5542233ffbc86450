// Reader and writer of the macro file: "P<n>" opens macro n, "opcode,a[,b[,c]]"
// is one command, "0" follows each macro's last command.
#include "core/params/macro_file.h"

#include <string_view>

#include "core/base/error_messages.h"
#include "core/base/file_name_utils.h"
#include "core/base/file_names.h"
#include "core/base/line_tokens.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/session_log.h"
#include "core/base/text_file_io.h"

TMacroNode* gMacroLists[kMacroListCount] = {};
std::string gMacroFile;
int32_t gMacrosChanged = 0;

namespace {

constexpr std::string_view kMacroDelimiters = " =\t,";

std::string MacroFileName(bool jobMayHaveOne) {
  if (jobMayHaveOne && gParamTable[param::MAK2P].value != 0 && !gJobFile.empty()) {
    return ChangeExt(gJobFile, "MAC");
  }
  return ProgramFileName("MAC");
}

// How many values the file keeps of a command; 0 for a command it cannot keep.
// A command the executor does not know (a file of a newer program, say) keeps
// all three values, so that saving never drops a line that was read.
int32_t SavedValueCount(int32_t opcode) {
  if (opcode == 7) return 3;
  if (opcode >= 4 && opcode <= 6) return 2;
  const bool oneValue = (opcode >= 1 && opcode <= 3) || (opcode >= 8 && opcode <= 10) ||
                        (opcode >= 18 && opcode <= 20) || (opcode >= 30 && opcode <= 32) ||
                        (opcode >= 35 && opcode <= 45);
  if (oneValue) return 1;
  // Opcode 0 would be read back as the end mark of a macro.
  return opcode == 0 ? 0 : 3;
}

// Applies one line; returns the macro that the lines after it belong to.
int32_t ReadMacroLine(std::string_view line, int32_t current) {
  TTokenCursor cursor(line);
  const std::string_view first = cursor.Next(kMacroDelimiters);
  if (first.empty()) return current;
  if (first.front() == 'P') {
    const int32_t macro = AtolInt32(first.substr(1));
    // Lines under an invalid number are dropped up to the next valid "P" line.
    return macro >= kFirstMacro && macro <= kLastMacro ? macro : 0;
  }
  // "0" is the writer's end mark; only the next "P" line changes the macro.
  if (first.front() == '0' || current == 0) return current;
  int32_t values[3] = {};
  for (int32_t& value : values) {
    const std::string_view token = cursor.Next(kMacroDelimiters);
    if (token.empty()) break;
    value = AtolInt32(token);
  }
  AppendMacroNode(current, AtolInt32(first), values[0], values[1], values[2]);
  return current;
}

}  // namespace

bool MacroDefined(int32_t number) {
  return number >= kFirstMacro && number <= kLastMacro && gMacroLists[number] != nullptr;
}

void AppendMacroNode(int32_t list, int32_t opcode, int32_t a, int32_t b, int32_t c) {
  if (list < 0 || list >= kMacroListCount) return;
  TMacroNode** tail = &gMacroLists[list];
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = new TMacroNode{opcode, a, b, c, nullptr};
}

void ClearMacroList(int32_t list) {
  if (list < 0 || list >= kMacroListCount) return;
  TMacroNode* node = gMacroLists[list];
  gMacroLists[list] = nullptr;
  while (node != nullptr) {
    TMacroNode* next = node->next;
    delete node;
    node = next;
  }
}

void ClearMacroLists() {
  for (int32_t list = 0; list < kMacroListCount; ++list) ClearMacroList(list);
}

void ReadMacroFile(const std::string& path) {
  gMacroFile = MacroFileName(!path.empty());
  std::FILE* file = OpenParamFile(gMacroFile);
  if (file == nullptr) {
    gMacroFile.clear();
    return;
  }
  SessionLog(gMacroFile.c_str());
  ClearMacroLists();
  TTextLineReader reader(file);
  std::string line;
  int32_t current = 0;
  while (reader.Next(line)) current = ReadMacroLine(line, current);
  std::fclose(file);
  gMacrosChanged = 0;
}

bool WriteMacroFile() {
  std::string text;
  char line[64];
  for (int32_t list = 0; list < kMacroListCount; ++list) {
    if (gMacroLists[list] == nullptr) continue;
    std::snprintf(line, sizeof line, "P%d\n", list);
    text += line;
    for (const TMacroNode* node = gMacroLists[list]; node != nullptr; node = node->next) {
      switch (SavedValueCount(node->opcode)) {
        case 1: std::snprintf(line, sizeof line, "%d,%d\n", node->opcode, node->a); break;
        case 2: std::snprintf(line, sizeof line, "%d,%d,%d\n", node->opcode, node->a, node->b); break;
        case 3:
          std::snprintf(line, sizeof line, "%d,%d,%d,%d\n", node->opcode, node->a, node->b, node->c);
          break;
        default: continue;  // opcode 0: no command
      }
      text += line;
    }
    text += "0\n";
  }
  const std::string name = MacroFileName(true);
  if (!SaveTextFile(name, ChangeExt(name, "$$$"), text)) {
    ShowError(kCannotCreateFile, 0, nullptr);
    return false;
  }
  gMacrosChanged = 0;
  return true;
}

void ResetMacroFile() {
  ClearMacroLists();
  gMacroFile.clear();
  gMacrosChanged = 0;
}
