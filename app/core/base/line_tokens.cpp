// Token cursor and number conversion of the text file readers.
#include "core/base/line_tokens.h"

#include <limits>

std::string_view TTokenCursor::Next(std::string_view delimiters) {
  const std::size_t start = line.find_first_not_of(delimiters, pos);
  if (start == std::string_view::npos) {
    pos = line.size();
    return {};
  }
  std::size_t end = line.find_first_of(delimiters, start);
  if (end == std::string_view::npos) end = line.size();
  pos = end < line.size() ? end + 1 : end;
  return line.substr(start, end - start);
}

int32_t AtolInt32(std::string_view text) {
  std::size_t i = 0;
  auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulated as a magnitude that stops growing once it passes 32 bits.
  constexpr int64_t kCap = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > kCap) magnitude = kCap;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);  // -kCap is exactly the 32-bit minimum
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}
