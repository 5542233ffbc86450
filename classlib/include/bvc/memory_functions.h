// Null-tolerant functions on memory blocks of a given length.
#pragma once

#include <cstddef>

namespace BVC {

// With a null pointer the result orders the pointers (null first).
int memCompare(const void* a, const void* b, std::size_t n);
int memCompareNoCase(const void* a, const void* b, std::size_t n);
void* memMove(void* dest, const void* src, std::size_t n);  // null src returns dest unchanged
void* memCopy(void* dest, const void* src, std::size_t n);  // null when either is null
// Copies up to and including the first byte c, at most n bytes; returns the
// address behind the copied c, or null when c was not among them.
void* memCopyUntil(void* dest, const void* src, int c, std::size_t n);
void* memFindChar(const void* block, int c, std::size_t n);
// Finds a C text inside a byte range; an empty pattern finds the range start.
void* memFindText(const void* block, std::size_t n, const char* pattern);
void* memFindTextNoCase(const void* block, std::size_t n, const char* pattern);
void* memFill(void* dest, int c, std::size_t n);
// Heap copies from std::malloc; null when the source is null, n is 0 or memory runs out.
void* memDuplicate(const void* src, std::size_t n);
void* memReplaceDuplicate(void* old, const void* src, std::size_t n);

}  // namespace BVC
