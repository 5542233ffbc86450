// In-place edits of C texts: removing, trimming, filling, case and order.
#include <bvc/char_class.h>
#include <bvc/char_set.h>
#include <bvc/text_functions.h>

#include <algorithm>
#include <cstring>

namespace BVC {

// Edits C texts inside the caller's own buffer and returns the same pointer, so calls can be
// nested. No edit makes a text longer, so none needs the buffer's size, and a null text comes back
// as null. Removal and trimming take their characters from a set, and a null set leaves the text
// alone.
char* strRemoveChars(char* text, const char* set) {
  if (text == nullptr || set == nullptr) return text;
  const CharSet remove = makeCharSet(set);
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (!remove.contains(*in)) *out++ = *in;
  }
  *out = '\0';
  return text;
}

char* strTrimLeft(char* text, const char* set) {
  if (text == nullptr || set == nullptr) return text;
  const std::size_t lead = std::strspn(text, set);
  // Source and target overlap, hence memmove; the + 1 brings the terminator along, even when the
  // whole text is trimmed.
  if (lead > 0) std::memmove(text, text + lead, std::strlen(text + lead) + 1);
  return text;
}

char* strTrimRight(char* text, const char* set) {
  if (text == nullptr || set == nullptr) return text;
  const CharSet trim = makeCharSet(set);
  std::size_t length = std::strlen(text);
  while (length > 0 && trim.contains(text[length - 1])) --length;
  text[length] = '\0';
  return text;
}

// The text's length caps n, so the terminator is not overwritten; characters past n stay.
char* strFillN(char* text, int c, std::size_t n) {
  if (text == nullptr) return nullptr;
  std::memset(text, c, strLengthN(text, n));
  return text;
}

char* strFill(char* text, int c) { return strFillN(text, c, SIZE_MAX); }

char* strToLower(char* text) {
  if (text == nullptr) return nullptr;
  for (char* p = text; *p != '\0'; ++p) *p = static_cast<char>(charToLower(*p));
  return text;
}

char* strToUpper(char* text) {
  if (text == nullptr) return nullptr;
  for (char* p = text; *p != '\0'; ++p) *p = static_cast<char>(charToUpper(*p));
  return text;
}

char* strCapitalize(char* text) {
  if (text == nullptr) return nullptr;
  bool in_word = false;
  for (char* p = text; *p != '\0'; ++p) {
    const int c = static_cast<unsigned char>(*p);
    if (in_word) {
      // Digits and underscores continue a word but cannot start one: "3d file_name" becomes "3D
      // File_name".
      in_word = charIsLetter(c) || charIsDigit(c) || c == '_';
    } else if (charIsLetter(c)) {
      *p = static_cast<char>(charToUpper(c));
      in_word = true;
    }
  }
  return text;
}

char* strReverse(char* text) {
  if (text == nullptr) return nullptr;
  std::reverse(text, text + std::strlen(text));
  return text;
}

}  // namespace BVC
