// Reader of the parameter files: one "KEY=value" per line, keys without
// regard to case, "*" comments, and texts taken to the end of the line.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "core/base/error_messages.h"
#include "core/base/ext_messages.h"
#include "core/base/line_tokens.h"
#include "core/base/param_kinds.h"
#include "core/base/param_table.h"
#include "core/base/text_edit.h"
#include "core/base/text_file_io.h"
#include "core/params/editor_program.h"
#include "core/params/param_change_log.h"
#include "core/params/param_files.h"

namespace {

constexpr std::string_view kKeyDelimiters = " =\t";
constexpr char kNoText[] = "---";

// Copies text into a fixed buffer, cut to what the buffer holds.
template <std::size_t N>
void CopyText(char (&buffer)[N], std::string_view text) {
  const std::size_t length = std::min(text.size(), N - 1);
  std::memcpy(buffer, text.data(), length);
  std::memset(buffer + length, 0, N - length);
}

// The next token as a number: digits and signs only, converted like atol.
bool ReadNumber(TTokenCursor& cursor, int32_t& value) {
  const std::string token(cursor.Next(kKeyDelimiters));
  if (token.empty() || !IsIntNumber(token.c_str())) return false;
  value = AtolInt32(token);
  return true;
}

void ReadNumberInto(TTokenCursor& cursor, int32_t number, int32_t& target) {
  int32_t value = 0;
  if (ReadNumber(cursor, value)) {
    target = value;
  } else {
    ShowError(kBadParameter, 0, gParamTable[number].name);
  }
}

// A path longer than its buffer would be a different path: it is refused.
template <std::size_t N>
bool TakePath(char (&buffer)[N], int32_t number, std::string_view path) {
  if (path.size() > N - 1) {
    ShowError(kBadParameter, 0, gParamTable[number].name);
    return false;
  }
  CopyText(buffer, path);
  return true;
}

void ReadParamLine(std::string_view line) {
  TTokenCursor cursor(line);
  const std::string_view key = cursor.Next(kKeyDelimiters);
  if (key.empty() || key.front() == '*') return;
  const int32_t number = FindParam(UpperAscii(key).c_str());
  if (number < 0) return;

  // A text is everything after the one character that ended the key, so
  // "WB1 = x" names tool 1 "= x".
  const std::string_view text = cursor.Rest();
  switch (ParamKind(number)) {
    case TParamKind::ToolName:
      CopyText(gToolNames[ToolNameIndex(number)], text.empty() ? kNoText : text);
      return;
    case TParamKind::MessageText:
      CopyText(ExtMessageOfParam(number).text, text.empty() ? kNoText : text);
      return;
    case TParamKind::MessagePicture:
      TakePath(ExtMessageOfParam(number).picture, number, text);
      return;
    case TParamKind::StopFlag:
      ReadNumberInto(cursor, number, ExtMessageOfParam(number).stop);
      return;
    case TParamKind::AcknowledgeFlag:
      ReadNumberInto(cursor, number, ExtMessageOfParam(number).acknowledge);
      return;
    case TParamKind::ExternalEditor:
      if (!IsEditorProgram(text)) {
        gExternalEditor[0] = '\0';
      } else {
        TakePath(gExternalEditor, number, text);
      }
      return;
    case TParamKind::Number: {
      int32_t value = 0;
      if (!ReadNumber(cursor, value)) {
        ShowError(kBadParameter, 0, gParamTable[number].name);
        return;
      }
      LogParamChange(number, 0, value);
      gParamTable[number].value = value;
      return;
    }
  }
}

// One message per entry outside its range, which then takes the nearer limit.
void CorrectOutOfRangeValues() {
  for (TParamEntry* entry = gParamTable; entry->name != nullptr; ++entry) {
    if (entry->value < entry->minimum) {
      ShowError(kBadParameter, 0, entry->name);
      entry->value = entry->minimum;
    } else if (entry->value > entry->maximum) {
      ShowError(kBadParameter, 0, entry->name);
      entry->value = entry->maximum;
    }
  }
}

}  // namespace

void ReadParamFile(std::FILE* file) {
  TTextLineReader reader(file);
  std::string line;
  while (reader.Next(line)) ReadParamLine(line);
  CorrectOutOfRangeValues();
}
