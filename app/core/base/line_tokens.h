// Tokens of a line of the program's text files, taken one after another the
// way the files have always been read: each token ends at a delimiter, and
// that one delimiter character is consumed with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TTokenCursor {
  std::string_view line;
  std::size_t pos = 0;  // where the next token search starts

  explicit TTokenCursor(std::string_view text) : line(text) {}
  // Skips delimiters, returns the token up to the next delimiter and moves
  // past that delimiter. Empty when no token is left.
  std::string_view Next(std::string_view delimiters);
  // Everything after the delimiter that ended the last token, blanks included.
  std::string_view Rest() const { return line.substr(pos); }
};

// Like the C atol: leading white space, an optional sign, then digits; the
// rest is ignored, and no digits give 0. Values beyond 32 bits saturate.
int32_t AtolInt32(std::string_view text);

// ASCII letters upper-cased; other bytes, 8-bit ones included, stay.
std::string UpperAscii(std::string_view text);
