// Token cursor and number conversion of the text file readers.
#include "core/base/line_tokens.h"

#include "core/base/number_text.h"

std::string_view TTokenCursor::Next(std::string_view delimiters) {
  const std::size_t start = line.find_first_not_of(delimiters, pos);
  if (start == std::string_view::npos) {
    // Parking the cursor at the end keeps Rest() empty and its substr in range.
    pos = line.size();
    return {};
  }
  std::size_t end = line.find_first_of(delimiters, start);
  if (end == std::string_view::npos) end = line.size();
  // Only one delimiter is consumed: in "a,,b" the first token leaves pos at 2, so Rest() gives
  // ",b".
  pos = end < line.size() ? end + 1 : end;
  return line.substr(start, end - start);
}

int32_t AtolInt32(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  // ParseInteger skips no blanks itself; " 12" would otherwise give 0.
  return ParseInteger(text.substr(i));
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}
