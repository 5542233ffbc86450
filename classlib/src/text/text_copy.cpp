// Copying, appending and duplicating C texts.
#include <bvc/text_functions.h>

#include <cstdlib>
#include <cstring>

#include "text/pointer_order.h"

namespace BVC {

using detail::orEmpty;

// Copies, appends and duplicates C texts in buffers whose room the caller vouches for. A null
// destination gives null, or 0 from strCopyToBuffer. Duplicates come from malloc and are the
// caller's to free.
char* strCopy(char* dest, const char* src) {
  if (dest == nullptr) return nullptr;
  std::strcpy(dest, orEmpty(src));
  return dest;
}

// Returns the place of the terminator, where a further copy can continue.
char* strCopyEnd(char* dest, const char* src) {
  if (dest == nullptr) return nullptr;
  const std::size_t length = strLength(src);
  std::memcpy(dest, orEmpty(src), length + 1);
  return dest + length;
}

// memmove copies backwards when the ranges call for it, which is exactly what
// a move of a text into its own tail needs.
char* strCopyOverlap(char* dest, const char* src) {
  if (dest == nullptr) return nullptr;
  std::memmove(dest, orEmpty(src), strLength(src) + 1);
  return dest;
}

char* strCopyN(char* dest, const char* src, std::size_t n) {
  if (dest == nullptr) return nullptr;
  const std::size_t copied = strLengthN(src, n);
  if (copied > 0) std::memcpy(dest, src, copied);
  // Zeros fill the rest up to n. A text of n or more characters leaves no terminator: "abcd" with
  // n = 3 stores just "abc".
  std::memset(dest + copied, 0, n - copied);
  return dest;
}

char* strAppend(char* dest, const char* src) {
  if (dest == nullptr) return nullptr;
  strCopy(dest + std::strlen(dest), src);
  return dest;
}

char* strAppendN(char* dest, const char* src, std::size_t n) {
  if (dest == nullptr || src == nullptr) return dest;
  char* end = dest + std::strlen(dest);
  const std::size_t copied = strLengthN(src, n);
  std::memcpy(end, src, copied);
  // Terminates in every case, so up to n + 1 bytes are needed behind the old text.
  end[copied] = '\0';
  return dest;
}

std::size_t strCopyToBuffer(char* buffer, const char* text, std::size_t size) {
  if (buffer == nullptr || text == nullptr) return 0;
  const std::size_t length = std::strlen(text);
  // "abc" fits size 4 with its terminator; at size 3 the terminator is left out. A result not
  // below size tells the caller so.
  std::memcpy(buffer, text, length < size ? length + 1 : size);
  return length;
}

char* strDuplicateN(const char* text, std::size_t n) {
  if (text == nullptr) return nullptr;
  const std::size_t length = strLengthN(text, n);
  auto* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// Null yields an allocated empty text, where strDuplicateN returns null.
char* strDuplicate(const char* text) { return strDuplicateN(orEmpty(text), SIZE_MAX); }

char* strReplaceDuplicate(char* old, const char* text) {
  // Released before text is read, so text must not point into old.
  std::free(old);
  return strDuplicate(text);
}

}  // namespace BVC
