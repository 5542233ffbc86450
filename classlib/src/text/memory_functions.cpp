// Null-tolerant functions on memory blocks.
#include <bvc/char_class.h>
#include <bvc/memory_functions.h>
#include <bvc/text_functions.h>

#include <cstdlib>
#include <cstring>

#include "text/pointer_order.h"

namespace BVC {

// Compares, searches, moves, fills and duplicates memory blocks, settling null pointers before the
// C library sees them. A comparison with a null side orders the pointers whatever the count, so
// two nulls are equal. Both text searches run through findText, which takes memCompare or
// memCompareNoCase as its equality test. Duplicates come from malloc and belong to the caller.
int memCompare(const void* a, const void* b, std::size_t n) {
  if (a == nullptr || b == nullptr) return detail::orderPointers(a, b);
  return n == 0 ? 0 : std::memcmp(a, b, n);
}

int memCompareNoCase(const void* a, const void* b, std::size_t n) {
  if (a == nullptr || b == nullptr) return detail::orderPointers(a, b);
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (std::size_t i = 0; i < n; ++i) {
    const int difference = charToUpper(x[i]) - charToUpper(y[i]);
    if (difference != 0) return difference;
  }
  return 0;
}

void* memMove(void* dest, const void* src, std::size_t n) {
  if (dest == nullptr) return nullptr;
  if (src == nullptr || n == 0) return dest;
  return std::memmove(dest, src, n);
}

// Null on either side gives null here, while memMove hands back dest when only the source is null.
void* memCopy(void* dest, const void* src, std::size_t n) {
  if (dest == nullptr || src == nullptr) return nullptr;
  return n == 0 ? dest : std::memcpy(dest, src, n);
}

// The result points just behind the copied c in dest; null also means that c was not among the n
// bytes.
void* memCopyUntil(void* dest, const void* src, int c, std::size_t n) {
  if (dest == nullptr || src == nullptr || n == 0) return nullptr;
  return ::memccpy(dest, src, c, n);
}

void* memFindChar(const void* block, int c, std::size_t n) {
  if (block == nullptr || n == 0) return nullptr;
  return const_cast<void*>(std::memchr(block, c, n));
}

template <class Compare>
static void* findText(const void* block, std::size_t n, const char* pattern, Compare compare) {
  // An empty pattern matches at the start of the block, so a null block gives null here too.
  if (pattern == nullptr || *pattern == '\0') return const_cast<void*>(block);
  if (block == nullptr) return nullptr;
  const std::size_t length = std::strlen(pattern);
  const auto* bytes = static_cast<const char*>(block);
  // Adding on the left avoids n - length, which would wrap for a pattern longer than the block.
  for (std::size_t at = 0; at + length <= n; ++at) {
    if (compare(bytes + at, pattern, length) == 0) return const_cast<char*>(bytes + at);
  }
  return nullptr;
}

void* memFindText(const void* block, std::size_t n, const char* pattern) {
  return findText(block, n, pattern, memCompare);
}

void* memFindTextNoCase(const void* block, std::size_t n, const char* pattern) {
  return findText(block, n, pattern, memCompareNoCase);
}

void* memFill(void* dest, int c, std::size_t n) {
  if (dest == nullptr) return nullptr;
  return std::memset(dest, c, n);
}

void* memDuplicate(const void* src, std::size_t n) {
  if (src == nullptr || n == 0) return nullptr;
  void* copy = std::malloc(n);
  if (copy != nullptr) std::memcpy(copy, src, n);
  return copy;
}

void* memReplaceDuplicate(void* old, const void* src, std::size_t n) {
  // The old block goes first, so src must not point into it.
  std::free(old);
  return memDuplicate(src, n);
}

}  // namespace BVC
