// RegExp: the library's small text patterns. A pattern is compiled into a
// byte program (literals, ".", classes "[...]", the anchors "^" and "$", and
// "*", "+", "?" after a single item) and searched for in a C text. An invalid
// pattern compiles to the empty program, which never matches.
#pragma once

#include <bvc/vector.h>

#include <cstdint>

namespace BVC {

// Where a search found the pattern. A pattern that matches nothing at the
// very start of the text reports length 1 there, elsewhere length 0; no match
// at all is (0, 0).
struct RegExpMatch {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;

  bool found() const { return offset != 0 || length != 0; }
  bool operator==(const RegExpMatch&) const = default;
};

class RegExp {
 public:
  // Instruction bytes of the program. Every other byte is a literal; a
  // literal that equals an instruction byte is written behind kLiteral.
  static constexpr unsigned char kEndOfProgram = 0x00;
  static constexpr unsigned char kAny = 0xAE;            // any character but newline
  static constexpr unsigned char kClass = 0xDB;          // then 16 bytes: bitmap of characters 0..127
  static constexpr unsigned char kInvertedClass = 0xDC;  // as kClass, also taking every byte from 128 up
  static constexpr unsigned char kStartAnchor = 0xDE;
  static constexpr unsigned char kEndAnchor = 0xA4;  // before a newline or at the end of the text
  static constexpr unsigned char kZeroOrMore = 0xAA;  // repeats stand in front of their item
  static constexpr unsigned char kOneOrMore = 0xAB;
  static constexpr unsigned char kZeroOrOne = 0xBF;
  static constexpr unsigned char kLiteral = 0xFF;  // the next byte is a literal
  static constexpr std::uint32_t kClassBitmapBytes = 16;

  RegExp();
  explicit RegExp(const char* pattern);
  RegExp(const RegExp&) = default;
  RegExp& operator=(const RegExp&) = default;
  RegExp& assign(const RegExp& other) { return *this = other; }

  // The pattern ends at its NUL or at its first newline.
  void compile(const char* pattern);
  // The first start position, from the left, at which the program matches.
  RegExpMatch search(const char* text) const;

  // The items, closed by kEndOfProgram.
  const _Vector<unsigned char>& program() const { return program_; }
  bool isEmpty() const { return program_[0] == kEndOfProgram; }

 private:
  _Vector<unsigned char> program_;
};

}  // namespace BVC
