// In-place string editing for fixed text buffers.
#include "core/base/text_edit.h"

#include <algorithm>
#include <cstring>

namespace {

// Edits NUL-terminated buffers in place; a text keeps its length or shrinks, so no function asks
// for the buffer's size. The two number checks share one scan that looks at single characters, not
// at their order. Null pointers are turned away before a string is read.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool AllCharsIn(const char* text, const char* allowed) {
  if (text == nullptr) return false;
  for (const char* p = text; *p != '\0'; ++p) {
    const bool digit = *p >= '0' && *p <= '9';
    // strchr would also find the terminator of allowed, but the loop ends before *p can be NUL.
    if (!digit && std::strchr(allowed, *p) == nullptr) return false;
  }
  return true;
}

}  // namespace

char* CutLastChar(char* text) {
  if (text == nullptr) return text;
  const size_t length = std::strlen(text);
  // For an empty text length - 1 would wrap around.
  if (length > 0) text[length - 1] = '\0';
  return text;
}

char* StripLineEnd(char* text) {
  if (text == nullptr) return text;
  const size_t length = std::strlen(text);
  if (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n')) {
    text[length - 1] = '\0';
  }
  return text;
}

char* DeleteCharAt(char* text, int32_t index) {
  if (text == nullptr || index < 0) return text;
  const size_t length = std::strlen(text);
  const size_t at = static_cast<size_t>(index);
  // Past the end, length - at below would wrap to a huge count.
  if (at >= length) return text;
  std::memmove(text + at, text + at + 1, length - at);  // moves the terminator too
  return text;
}

char* RemoveBlanks(char* text) {
  if (text == nullptr) return text;
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    // out never runs ahead of in, so a write lands only on characters already read.
    if (!IsBlank(*in)) *out++ = *in;
  }
  *out = '\0';
  return text;
}

char* TrimRight(char* text) {
  if (text == nullptr) return text;
  size_t length = std::strlen(text);
  while (length > 0 && IsBlank(text[length - 1])) text[--length] = '\0';
  return text;
}

bool IsRealNumber(const char* text) { return AllCharsIn(text, "+-."); }

bool IsIntNumber(const char* text) { return AllCharsIn(text, "+-"); }

char* OverwriteSubstring(const char* pattern, const char* replacement, char* text) {
  if (text == nullptr || pattern == nullptr || replacement == nullptr || *pattern == '\0') {
    return text;
  }
  char* found = std::strstr(text, pattern);
  if (found == nullptr) return text;
  // Never past the terminator: a longer replacement would overrun the buffer.
  const size_t room = std::strlen(found);
  // Writing "XYZ123" over "AB" in "1AB4" has room for 3 characters and gives "1XYZ".
  const size_t count = std::min(std::strlen(replacement), room);
  std::memcpy(found, replacement, count);
  return text;
}
