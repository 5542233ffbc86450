// String: the class library's 8-bit text (Windows-1252), a counted pointer to
// a shared StringBuf. Copies share the block; every change first makes the
// block private (copy on write). Ordering is by signed bytes, case-sensitive.
#pragma once

#include <bvc/counted.h>
#include <bvc/string_buf.h>

#include <cstdarg>
#include <cstdint>

namespace BVC {

class Buffer;
template <class T>
class _Vector;

class String {
 public:
  String();
  String(const char* text);  // NOLINT: C texts convert freely, as everywhere in the library
  // count -1 means up to the NUL; the capacity is the count, the length the
  // text's real length within it.
  String(const char* text, std::int32_t count);
  String(const char* first, const char* last);
  // The NUL-terminated text held in the buffer's data (never read past its end).
  explicit String(const Buffer& buffer);
  String(const String& other) = default;
  String& operator=(const String& other) { return assign(other); }
  String& operator=(const char* text) { return assignText(text); }
  ~String() = default;

  const char* text() const { return buf_->text(); }
  std::uint32_t length() const { return buf_->length(); }
  std::uint32_t capacity() const { return buf_->capacity(); }
  bool isEmpty() const { return buf_->length() == 0; }
  char operator[](std::uint32_t index) const { return buf_->text()[index]; }
  std::uint32_t hash() const { return buf_->hash(); }
  // True when no other String shares the block.
  bool ownsBuffer() const { return buf_->referenceCount() == 1; }

  // copy_flag -1 shares the other's block; any other value makes a private copy.
  String& assign(const String& other, int copy_flag = -1);
  // Copies count characters (shorter texts padded with NUL), then recounts.
  String& assignText(const char* text, std::int32_t count = -1);
  String& append(const String& other, std::int32_t count = -1);
  // Appends at most count characters, stopping at a NUL; grows exactly.
  String& appendText(const char* text, std::int32_t count = -1);
  String& appendChars(char c, std::uint32_t n);
  String& operator+=(const String& other) { return append(other); }
  String& operator+=(const char* text) { return appendText(text); }
  String& operator+=(char c) { return appendChars(c, 1); }

  // n -1 recounts up to the NUL; otherwise grows (filling with NUL) or cuts.
  void setLength(std::int32_t n);
  void reserve(std::uint32_t n);
  void shrink();
  void clear();
  // The copy-on-write step: returns the private block, with at least min_capacity.
  StringBuf& detach(std::uint32_t min_capacity = 0);

  // Formats into this String; the text grows as far as the output needs.
  String& format(const char* format, ...);
  String& formatV(const char* format, va_list args);

  bool equals(const String& other) const;
  bool less(const String& other) const;
  String uniqueCopy() const;

  _Vector<String> split(const char* delimiters) const;
  // Text before the first delimiter; with remove the String keeps what follows it.
  String cutHead(const char* delimiters, bool remove);
  // Text after the last delimiter; with remove the String is cut at it.
  String cutTail(const char* delimiters, bool remove);
  // The text of the first match of the pattern (RegExp), "" when there is
  // none; with remove the String keeps only what follows the match.
  String cutMatch(const char* pattern, bool remove);

 private:
  // Takes a block made for it alone.
  struct OwnBlock {};
  String(OwnBlock, StringBuf* block) : buf_(block) {}
  bool pointsIntoBuffer(const char* text) const;

  _Counter<StringBuf> buf_;
};

bool operator==(const String& a, const String& b);
bool operator==(const String& a, const char* b);
bool operator<(const String& a, const String& b);

String formatString(const char* format, ...);
String formatStringV(const char* format, va_list args);
// position past the end gives an empty String; count -1 means to the end.
String subString(const String& string, std::uint32_t position, std::int32_t count = -1);
String toLowerString(const String& string);
String toUpperString(const String& string);
String concatStrings(const String& a, const String& b);
String concatStringText(const String& a, const char* b);
String concatTextString(const char* a, const String& b);
inline String operator+(const String& a, const String& b) { return concatStrings(a, b); }
inline String operator+(const String& a, const char* b) { return concatStringText(a, b); }
inline String operator+(const char* a, const String& b) { return concatTextString(a, b); }

String intToString(std::int32_t value);
String hexToString(std::uint32_t value);
String int64ToString(std::int64_t value);
String hex64ToString(std::uint64_t value);

}  // namespace BVC
