// The line tokenizer shared by the master commands and every mode
// interpreter: the line buffer with its length rule, decimal arguments, axis
// letters and hexadecimal digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tvlink {

// A command line collected byte by byte. At most 97 characters are kept;
// once 97 are there, every further character overwrites the last one.
struct CommandLine {
  static constexpr int32_t kMaxLength = 97;
  char text[100] = {};
  int32_t length = 0;

  // Adds one byte. A CR completes the line: it is stored after the text and
  // true is returned; the caller reads the line, then clears it.
  bool take(uint8_t byte);
  void clear() { length = 0; }
  std::string_view view() const { return {text, static_cast<std::size_t>(length)}; }
  // The character at pos: the CR at pos == length, NUL beyond.
  char at(int32_t pos) const;
};

// A decimal integer with an optional sign at the start of text, saturated to
// 32 bits. Returns the characters used; 0 when no digit follows.
std::size_t parse_decimal(std::string_view text, int32_t* value);
// A decimal integer that makes up the whole of text.
bool parse_whole_decimal(std::string_view text, int32_t* value);
// The leading decimal integer of text, 0 when text does not begin with one.
int32_t leading_decimal(std::string_view text);

// Splits a text at any of the separator characters; a run of separators
// counts as one, so empty fields vanish.
class Tokens {
 public:
  Tokens(std::string_view text, std::string_view separators) : text_(text), separators_(separators) {}
  // The next token, nullopt at the end of the text.
  std::optional<std::string_view> next();

 private:
  std::string_view text_;
  std::string_view separators_;
  std::size_t pos_ = 0;
};

// 0..3 for X, Y, Z, U (either case); -1 for anything else.
int32_t axis_index(char letter);
char axis_letter(int32_t axis);

bool is_hex_digit(char c);
int32_t hex_digit_value(char c);
// "0".."9", "A".."F" for 0..15; "0" for any other value.
char hex_digit_char(int32_t value);
// Digits accumulate base 16; any other character adds 0 but still shifts.
uint32_t parse_hex(std::string_view text);
// The byte of the two hexadecimal digits at pos and pos + 1 of the line
// (high digit first); nullopt unless both are hexadecimal digits.
std::optional<uint8_t> hex_byte_at(const CommandLine& line, int32_t pos);

}  // namespace tvlink
