// Searching C texts: characters, sets, sub-texts and tokens.
#include <bvc/char_class.h>
#include <bvc/char_set.h>
#include <bvc/text_functions.h>

#include <atomic>
#include <cstring>

namespace BVC {

// Finds characters and sub-texts and hands back pointers into the caller's text with const cast
// away, or null when nothing matches. The span functions return counts instead. Tokenising differs
// from the rest: it writes terminators into the text and keeps its place between calls in one
// shared pointer, so the text must stay alive and only one walk can run at a time.
char* strFindChar(const char* text, int c) {
  if (text == nullptr) return nullptr;
  return const_cast<char*>(std::strchr(text, c));
}

// A zero character gives null here, whereas strFindChar returns the terminator's position.
char* strFindLastChar(const char* text, int c) {
  if (text == nullptr || static_cast<char>(c) == '\0') return nullptr;
  return const_cast<char*>(std::strrchr(text, c));
}

char* strFindCharN(const char* text, int c, std::size_t n) {
  if (text == nullptr) return nullptr;
  for (std::size_t i = 0; i < n && text[i] != '\0'; ++i) {
    if (text[i] == static_cast<char>(c)) return const_cast<char*>(text + i);
  }
  return nullptr;
}

char* strFindLastCharN(const char* text, int c, std::size_t n) {
  if (text == nullptr) return nullptr;
  // i is one past the tested index, so the unsigned count can stop at 0 without wrapping.
  for (std::size_t i = strLengthN(text, n); i > 0; --i) {
    if (text[i - 1] == static_cast<char>(c)) return const_cast<char*>(text + i - 1);
  }
  return nullptr;
}

char* strFindAnyChar(const char* text, const char* set) {
  if (text == nullptr || set == nullptr) return nullptr;
  return const_cast<char*>(std::strpbrk(text, set));
}

char* strFindText(const char* text, const char* pattern) {
  if (pattern == nullptr || *pattern == '\0') return const_cast<char*>(text);
  if (text == nullptr || *text == '\0') return nullptr;
  return const_cast<char*>(std::strstr(text, pattern));
}

char* strFindTextNoCase(const char* text, const char* pattern) {
  if (pattern == nullptr || *pattern == '\0') return const_cast<char*>(text);
  if (text == nullptr) return nullptr;
  const std::size_t length = std::strlen(pattern);
  for (; *text != '\0'; ++text) {
    if (strCompareNoCaseN(text, pattern, length) == 0) return const_cast<char*>(text);
  }
  return nullptr;
}

std::size_t strSpan(const char* text, const char* set) {
  if (text == nullptr || set == nullptr) return 0;
  return std::strspn(text, set);
}

std::size_t strSpanNot(const char* text, const char* set) {
  // Without a set nothing can stop the span, so it covers the whole text.
  if (text == nullptr || set == nullptr) return strLength(text);
  return std::strcspn(text, set);
}

// One position for the whole process, as callers expect; atomic only so that
// unrelated threads do not race on the pointer itself.
static std::atomic<char*> token_position{nullptr};

// Start with the text, then pass null to go on. Each delimiter ends a token, so "a,,b" gives "a",
// "", "b", then null; a delimiter at the very end adds no empty token.
char* strToken(char* text, const char* delimiters) {
  if (delimiters == nullptr) return text;
  if (text == nullptr) text = token_position.load(std::memory_order_relaxed);
  if (text == nullptr || *text == '\0') {
    token_position.store(nullptr, std::memory_order_relaxed);
    return nullptr;
  }
  const CharSet set = makeCharSet(delimiters);
  char* end = text;
  while (*end != '\0' && !set.contains(*end)) ++end;
  if (*end != '\0') {
    *end = '\0';
    token_position.store(end + 1, std::memory_order_relaxed);
  } else {
    token_position.store(nullptr, std::memory_order_relaxed);
  }
  return text;
}

}  // namespace BVC
