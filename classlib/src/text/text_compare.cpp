// Length and comparison of C texts, signed bytes, null as "".
#include <bvc/char_class.h>
#include <bvc/text_functions.h>

#include <cstring>

#include "text/pointer_order.h"

namespace BVC {

using detail::orEmpty;

// Measures and compares C texts, with case-blind variants that raise both sides before
// subtracting. Comparisons return the difference of the first unlike bytes, taken as signed, so
// bytes from 128 up sort before ASCII. Unlimited versions pass SIZE_MAX and rely on the terminator
// to stop.
std::size_t strLength(const char* text) { return text != nullptr ? std::strlen(text) : 0; }

// Reads at most n bytes, so a text without a terminator is fine if it has that many.
std::size_t strLengthN(const char* text, std::size_t n) {
  if (text == nullptr) return 0;
  std::size_t length = 0;
  while (length < n && text[length] != '\0') ++length;
  return length;
}

int strCompareN(const char* a, const char* b, std::size_t n) {
  a = orEmpty(a);
  b = orEmpty(b);
  for (std::size_t i = 0; i < n; ++i) {
    const int difference = signedChar(a[i]) - signedChar(b[i]);
    // With no difference, a NUL in a means b ends here too.
    if (difference != 0 || a[i] == '\0') return difference;
  }
  return 0;
}

int strCompare(const char* a, const char* b) { return strCompareN(a, b, SIZE_MAX); }
int strCompareAlias(const char* a, const char* b) { return strCompare(a, b); }

static int compareNoCase(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const int difference = signedChar(static_cast<char>(charToUpper(a[i]))) -
                           signedChar(static_cast<char>(charToUpper(b[i])));
    if (difference != 0 || a[i] == '\0') return difference;
  }
  return 0;
}

int strCompareNoCase(const char* a, const char* b) {
  return compareNoCase(orEmpty(a), orEmpty(b), SIZE_MAX);
}

int strCompareNoCaseN(const char* a, const char* b, std::size_t n) {
  if (n == 0) return 0;
  // Unlike strCompareNoCase, null and "" differ here, unless n is 0.
  if (a == nullptr || b == nullptr) return detail::orderPointers(a, b);
  return compareNoCase(a, b, n);
}

}  // namespace BVC
