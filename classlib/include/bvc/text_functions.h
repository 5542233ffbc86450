// Null-tolerant functions on C texts: compare, copy, search, tokenise, trim
// and change case. A null pointer is accepted everywhere; what it means is
// stated per function. Characters compare as signed bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace BVC {

// Length and comparison. Null counts as "".
std::size_t strLength(const char* text);
std::size_t strLengthN(const char* text, std::size_t n);
int strCompare(const char* a, const char* b);
int strCompareAlias(const char* a, const char* b);
int strCompareN(const char* a, const char* b, std::size_t n);
int strCompareNoCase(const char* a, const char* b);
// With a null pointer the result orders the pointers (null first).
int strCompareNoCaseN(const char* a, const char* b, std::size_t n);

// Copying. A null destination does nothing and gives null.
char* strCopy(char* dest, const char* src);
char* strCopyEnd(char* dest, const char* src);  // returns the address of the copied NUL
char* strCopyOverlap(char* dest, const char* src);
char* strCopyN(char* dest, const char* src, std::size_t n);  // strncpy: may leave dest unterminated
char* strAppend(char* dest, const char* src);
char* strAppendN(char* dest, const char* src, std::size_t n);  // always terminates
// Copies the text with its NUL when it is shorter than size, else exactly
// size bytes without a NUL. Returns the text's length.
std::size_t strCopyToBuffer(char* buffer, const char* text, std::size_t size);

// Heap copies from std::malloc (free them with std::free); null when memory runs out.
char* strDuplicate(const char* text);
char* strDuplicateN(const char* text, std::size_t n);  // null text gives null
char* strReplaceDuplicate(char* old, const char* text);

// Searching. Null texts give null unless stated.
char* strFindChar(const char* text, int c);  // c = NUL finds the terminator
char* strFindLastChar(const char* text, int c);  // c = NUL gives null
char* strFindCharN(const char* text, int c, std::size_t n);
char* strFindLastCharN(const char* text, int c, std::size_t n);
char* strFindAnyChar(const char* text, const char* set);
char* strFindText(const char* text, const char* pattern);  // empty pattern finds text
char* strFindTextNoCase(const char* text, const char* pattern);
std::size_t strSpan(const char* text, const char* set);
std::size_t strSpanNot(const char* text, const char* set);

// Tokens end at the next delimiter without skipping repeated ones, so ",," gives
// an empty token. A null text continues where the previous call stopped
// (one position for the whole process).
char* strToken(char* text, const char* delimiters);

// In-place edits; each returns text.
char* strRemoveChars(char* text, const char* set);
char* strTrimLeft(char* text, const char* set);
char* strTrimRight(char* text, const char* set);
char* strFill(char* text, int c);
char* strFillN(char* text, int c, std::size_t n);
char* strToLower(char* text);
char* strToUpper(char* text);
char* strCapitalize(char* text);
char* strReverse(char* text);

}  // namespace BVC
