// Digits of numbers for the text streams: written backwards from the end of
// a caller's buffer, and read from a stream whose first character the caller
// has already taken.
#pragma once

#include <bvc/char_class.h>

#include <cstdint>

namespace BVC {

// Write a NUL at end and the digits in front of it; return the first digit.
// The buffer needs room for 11 (32-bit) or 21 (64-bit) characters before end.
char* decimalTextBackward(char* end, std::uint32_t value);
char* hexTextBackward(char* end, std::uint32_t value, bool upper_case);
char* decimalTextBackward64(char* end, std::uint64_t value);
char* hexTextBackward64(char* end, std::uint64_t value, bool upper_case);

// Stream state values set when no digit comes (fail, and end when the
// character was the end marker -1).
inline constexpr int kDigitsFailState = 2;
inline constexpr int kDigitsEndState = 6;

namespace detail {

inline int hexDigitValue(int c) {
  if (charIsDigit(c)) return c - '0';
  return (charToLower(c) - 'a') + 10;
}

// Stream: any input stream with peek() (next byte or -1), get() and setState(int).
template <class Value, class Stream>
Value readDigits(Stream& stream, int first, bool hex) {
  const auto is_digit = [hex](int c) { return c != -1 && (hex ? charIsHexDigit(c) : charIsDigit(c)); };
  if (!is_digit(first)) {
    stream.setState(first == -1 ? kDigitsEndState : kDigitsFailState);
    return 0;
  }
  const Value base = hex ? 16 : 10;
  Value value = static_cast<Value>(hexDigitValue(first));
  while (is_digit(stream.peek())) {
    value = value * base + static_cast<Value>(hexDigitValue(stream.get()));
  }
  return value;
}

}  // namespace detail

// Accumulates without overflow check, as the streams always have.
template <class Stream>
std::uint32_t readDecimalDigits(Stream& stream, int first) {
  return detail::readDigits<std::uint32_t>(stream, first, false);
}
template <class Stream>
std::uint32_t readHexDigits(Stream& stream, int first) {
  return detail::readDigits<std::uint32_t>(stream, first, true);
}
template <class Stream>
std::uint64_t readDecimalDigits64(Stream& stream, int first) {
  return detail::readDigits<std::uint64_t>(stream, first, false);
}
template <class Stream>
std::uint64_t readHexDigits64(Stream& stream, int first) {
  return detail::readDigits<std::uint64_t>(stream, first, true);
}

}  // namespace BVC
