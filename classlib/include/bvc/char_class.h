// Character classes of the class library: the C locale's classes for ASCII,
// no class at all for bytes above 127, whatever locale the process runs in.
#pragma once

namespace BVC {

constexpr bool charIsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool charIsOctalDigit(int c) { return c >= '0' && c <= '7'; }
constexpr bool charIsDigit(int c) { return c >= '0' && c <= '9'; }
constexpr bool charIsUpper(int c) { return c >= 'A' && c <= 'Z'; }
constexpr bool charIsLower(int c) { return c >= 'a' && c <= 'z'; }
constexpr bool charIsLetter(int c) { return charIsUpper(c) || charIsLower(c); }
constexpr bool charIsHexDigit(int c) {
  return charIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// -1 (the end marker of streams) stays -1; anything else is taken as a byte.
constexpr int charToUpper(int c) {
  if (c == -1) return -1;
  c &= 0xFF;
  return charIsLower(c) ? c - ('a' - 'A') : c;
}
constexpr int charToLower(int c) {
  if (c == -1) return -1;
  c &= 0xFF;
  return charIsUpper(c) ? c + ('a' - 'A') : c;
}

// Texts order by signed bytes: 0x80..0xFF sort before every ASCII character.
constexpr int signedChar(char c) { return static_cast<signed char>(c); }

}  // namespace BVC
