// In-place editing and checks of NUL-terminated strings. Every editing
// function returns the string it was given; a null string is returned as is.
#pragma once

#include <cstdint>

// Removes the last character.
char* CutLastChar(char* text);
// Removes one trailing CR or LF (only the last character).
char* StripLineEnd(char* text);
// Removes the character at index; an index outside the string changes nothing.
char* DeleteCharAt(char* text, int32_t index);
// Removes every blank and tab.
char* RemoveBlanks(char* text);
// Removes trailing blanks and tabs.
char* TrimRight(char* text);

// Every character a digit, '+', '-' or '.'; "" is true, null is false.
bool IsRealNumber(const char* text);
// Every character a digit, '+' or '-'; "" is true, null is false.
bool IsIntNumber(const char* text);

// Overwrites the first occurrence of pattern in text with replacement,
// character by character, without a terminator: text keeps its length, and a
// replacement longer than the rest of text is cut at text's end. No
// occurrence, or an empty pattern, leaves text unchanged.
char* OverwriteSubstring(const char* pattern, const char* replacement, char* text);
