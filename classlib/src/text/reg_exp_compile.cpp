// Compiling a pattern into the byte program of RegExp.
#include <bvc/char_class.h>
#include <bvc/reg_exp.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace BVC {
namespace {

using Program = _Vector<unsigned char>;

// Translates a pattern into program bytes: each item is an optional repeat byte, then an
// instruction or a bare literal. PatternCompiler reads the pattern once from left to right,
// appends items and remembers where the last one starts, because a repeat sign follows its item in
// the pattern but precedes it in the program. RegExp::compile replaces the old program and closes
// the new one with kEndOfProgram, which is all that remains of an invalid pattern.
bool isInstruction(unsigned char byte) {
  switch (byte) {
    case RegExp::kAny:
    case RegExp::kClass:
    case RegExp::kInvertedClass:
    case RegExp::kStartAnchor:
    case RegExp::kEndAnchor:
    case RegExp::kZeroOrMore:
    case RegExp::kOneOrMore:
    case RegExp::kZeroOrOne:
    case RegExp::kLiteral:
      return true;
    default:
      return false;
  }
}

int hexValue(int c) {
  if (charIsDigit(c)) return c - '0';
  return charToLower(c) - 'a' + 10;
}

class PatternCompiler {
 public:
  PatternCompiler(const unsigned char* pattern, const unsigned char* end, Program& program)
      : begin_(pattern), at_(pattern), end_(end), program_(program) {}

  // False when the pattern is invalid.
  bool run() {
    while (at_ != end_) {
      const unsigned char c = *at_++;
      // The anchors count only at the very ends of the pattern; in "a^b$c" both signs are
      // literals. at_ has already moved past c, hence the - 1.
      if (c == '^' && at_ - 1 == begin_) {
        addAnchor(RegExp::kStartAnchor);
      } else if (c == '$' && at_ == end_) {
        addAnchor(RegExp::kEndAnchor);
      } else if (c == '.') {
        startItem(false);
        program_.pushBack(RegExp::kAny);
      } else if (c == '*' || c == '+' || c == '?') {
        if (!repeatLastItem(c == '*' ? RegExp::kZeroOrMore : c == '+' ? RegExp::kOneOrMore : RegExp::kZeroOrOne)) {
          return false;
        }
      } else if (c == '[') {
        addClass();
      } else {
        const unsigned char literal = c == '\\' ? readEscape() : c;
        // The items so far stay valid and the rest is ignored: "ab\0cd" compiles like "ab".
        // Written as a literal, this byte would end the search's decoding just the same.
        if (literal == RegExp::kEndOfProgram) break;  // a NUL ends the program
        addLiteral(literal);
      }
    }
    return true;
  }

 private:
  void startItem(bool anchor) {
    last_item_ = program_.size();
    last_is_anchor_ = anchor;
    last_is_repeated_ = false;
  }

  void addAnchor(unsigned char anchor) {
    startItem(true);
    program_.pushBack(anchor);
  }

  void addLiteral(unsigned char literal) {
    startItem(false);
    // A byte that equals an instruction needs the prefix, or the search would decode it as that
    // instruction.
    if (isInstruction(literal)) program_.pushBack(RegExp::kLiteral);
    program_.pushBack(literal);
  }

  bool repeatLastItem(unsigned char repeat) {
    // Rejects a repeat with nothing before it, after an anchor as in "^*", or after another repeat
    // as in "a**".
    if (last_item_ == kNoItem || last_is_anchor_ || last_is_repeated_) return false;
    // "ab*" becomes a, kZeroOrMore, b.
    program_.insert(program_.begin() + last_item_, repeat);
    last_is_repeated_ = true;
    return true;
  }

  // Backslash already taken. A backslash at the end of the pattern is itself.
  unsigned char readEscape() {
    if (at_ == end_) return '\\';
    const unsigned char c = *at_++;
    // Escape letters work in either case.
    switch (charToLower(c)) {
      case 'b': return 8;
      case 'e': return 27;
      case 'f': return 12;
      case 'n': return 10;
      case 'r': return 13;
      case 's': return ' ';
      case 't': return 9;
      case 'x': {
        unsigned value = 0;
        // Takes up to three digits but keeps the low byte: "\x123" gives 0x23. No digits at all
        // give 0.
        for (int digits = 0; digits < 3 && at_ != end_ && charIsHexDigit(*at_); ++digits) {
          value = value * 16 + static_cast<unsigned>(hexValue(*at_++));
        }
        return static_cast<unsigned char>(value);
      }
      default:
        break;
    }
    if (c == '^') {
      // A control character: "\^A" and "\^a" both give 65 - 64 = 1.
      if (at_ != end_ && charIsLetter(*at_)) return static_cast<unsigned char>(charToUpper(*at_++) - 64);
      return '^';
    }
    // Up to three octal digits, the first included: "\101" is 65.
    if (charIsOctalDigit(c)) {
      unsigned value = c - '0';
      for (int digits = 1; digits < 3 && at_ != end_ && charIsOctalDigit(*at_); ++digits) {
        value = value * 8 + (*at_++ - '0');
      }
      return static_cast<unsigned char>(value);
    }
    // Other characters stand for themselves, which is how "\*" or "\[" becomes a literal.
    return c;
  }

  // Needs at least one character left. An escaped "]" joins the class instead of closing it, and a
  // 0 is an ordinary member here.
  unsigned char readClassCharacter() {
    const unsigned char c = *at_++;
    return c == '\\' ? readEscape() : c;
  }

  // "[" already taken; the class runs up to "]" or the end of the pattern.
  void addClass() {
    std::array<unsigned char, RegExp::kClassBitmapBytes> bitmap{};
    // Only characters below 128 have a bit: a byte from 128 up belongs to no
    // class, and to every inverted one.
    const auto setRange = [&bitmap](unsigned first, unsigned last) {
      // 'A' is 65, so it sets bit 1 of byte 8; the search reads the bitmap the same way.
      for (unsigned c = first; c <= last && c < 128; ++c) bitmap[c / 8] |= static_cast<unsigned char>(1u << (c % 8));
    };
    bool inverted = false;
    if (at_ != end_ && *at_ == '^') {
      inverted = true;
      ++at_;
    }
    // A leading minus is taken by itself, so "[--a]" holds '-' and 'a' rather than a range.
    if (at_ != end_ && *at_ == '-') {
      setRange('-', '-');
      ++at_;
    }
    while (at_ != end_ && *at_ != ']') {
      const unsigned char first = readClassCharacter();
      // A minus makes a range only with a character behind it other than "]": "[a-]" holds 'a' and
      // '-'. The ends may come in either order.
      if (end_ - at_ >= 2 && at_[0] == '-' && at_[1] != ']') {
        ++at_;
        const unsigned char last = readClassCharacter();
        setRange(std::min(first, last), std::max(first, last));
      } else {
        setRange(first, first);
      }
    }
    if (at_ != end_) ++at_;  // the "]"

    startItem(false);
    program_.pushBack(inverted ? RegExp::kInvertedClass : RegExp::kClass);
    // The complement is stored, so the search tests for a set bit in both kinds; the instruction
    // decides only about bytes from 128 up.
    for (const unsigned char byte : bitmap) program_.pushBack(inverted ? static_cast<unsigned char>(~byte) : byte);
  }

  static constexpr std::uint32_t kNoItem = UINT32_MAX;

  const unsigned char* const begin_;
  const unsigned char* at_;
  const unsigned char* const end_;
  Program& program_;
  std::uint32_t last_item_ = kNoItem;
  bool last_is_anchor_ = false;
  bool last_is_repeated_ = false;
};

}  // namespace

RegExp::RegExp() : program_{kEndOfProgram} {}

RegExp::RegExp(const char* pattern) : RegExp() { compile(pattern); }

void RegExp::compile(const char* pattern) {
  program_.clear();
  if (pattern != nullptr) {
    const auto* begin = reinterpret_cast<const unsigned char*>(pattern);
    const auto* end = begin;
    while (*end != '\0' && *end != '\n') ++end;
    // The emptiness test comes first because strchr would also find a NUL, the terminator of its
    // own list.
    const bool starts_with_repeat = begin != end && std::strchr("*+?", *begin) != nullptr;
    // A failed run may have written items already; they are dropped.
    if (!starts_with_repeat && !PatternCompiler(begin, end, program_).run()) program_.clear();
  }
  program_.pushBack(kEndOfProgram);
}

}  // namespace BVC
