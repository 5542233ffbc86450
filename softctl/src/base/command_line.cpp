// Line collection and argument parsing of the command protocol.
#include "base/command_line.h"

#include <limits>

namespace tvlink {

// Collects received bytes into a line up to the CR, then turns pieces of its text into numbers,
// tokens, axis indices and bytes. The parsers share no state; hex_byte_at reads through
// CommandLine::at, whose CR or NUL past the text fails the digit test. The first 97 characters
// stay in view(); later ones all land in slot 97, which the CR then overwrites, so the 100-byte
// buffer cannot overrun.
bool CommandLine::take(uint8_t byte) {
  if (byte == '\r') {
    text[length] = '\r';
    return true;
  }
  text[length] = static_cast<char>(byte);
  if (length < kMaxLength) ++length;
  return false;
}

char CommandLine::at(int32_t pos) const {
  if (pos < 0 || pos > length) return '\0';
  return pos == length ? '\r' : text[pos];
}

std::size_t parse_decimal(std::string_view text, int32_t* value) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  const std::size_t digits_start = pos;
  int64_t magnitude = 0;
  // 2^31, one above the int32 maximum, so that -2147483648 comes out exact; the positive side is
  // cut back to 2147483647 below.
  constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    magnitude = magnitude * 10 + (text[pos] - '0');
    // Clamping at each digit keeps the int64 from overflowing however long the number is.
    if (magnitude > kLimit) magnitude = kLimit;
    ++pos;
  }
  if (pos == digits_start) return 0;
  int64_t result = negative ? -magnitude : magnitude;
  if (result > std::numeric_limits<int32_t>::max()) result = std::numeric_limits<int32_t>::max();
  *value = static_cast<int32_t>(result);
  return pos;
}

bool parse_whole_decimal(std::string_view text, int32_t* value) {
  // Empty text needs its own test, because parse_decimal returns 0 for it, which equals its size.
  // "12a" returns false but has already stored 12 in value.
  return !text.empty() && parse_decimal(text, value) == text.size();
}

int32_t leading_decimal(std::string_view text) {
  int32_t value = 0;
  return parse_decimal(text, &value) != 0 ? value : 0;
}

std::optional<std::string_view> Tokens::next() {
  while (pos_ < text_.size() && separators_.find(text_[pos_]) != std::string_view::npos) ++pos_;
  if (pos_ >= text_.size()) return std::nullopt;
  const std::size_t start = pos_;
  while (pos_ < text_.size() && separators_.find(text_[pos_]) == std::string_view::npos) ++pos_;
  // The token is a view into the caller's text, which must outlive it.
  return text_.substr(start, pos_ - start);
}

int32_t axis_index(char letter) {
  switch (letter) {
    case 'X': case 'x': return 0;
    case 'Y': case 'y': return 1;
    case 'Z': case 'z': return 2;
    case 'U': case 'u': return 3;
    default: return -1;
  }
}

// The mask wraps the index into 0..3, so 4 gives X again and -1 gives U.
char axis_letter(int32_t axis) { return "XYZU"[axis & 3]; }

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int32_t hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

char hex_digit_char(int32_t value) {
  if (value < 0 || value > 15) return '0';
  return "0123456789ABCDEF"[value];
}

uint32_t parse_hex(std::string_view text) {
  uint32_t value = 0;
  // "1G2" gives 0x102; beyond eight characters the high digits shift out and the last eight
  // remain.
  for (char c : text) value = value * 16 + static_cast<uint32_t>(hex_digit_value(c));
  return value;
}

std::optional<uint8_t> hex_byte_at(const CommandLine& line, int32_t pos) {
  const char high = line.at(pos);
  const char low = line.at(pos + 1);
  if (!is_hex_digit(high) || !is_hex_digit(low)) return std::nullopt;
  return static_cast<uint8_t>(hex_digit_value(high) * 16 + hex_digit_value(low));
}

}  // namespace tvlink
