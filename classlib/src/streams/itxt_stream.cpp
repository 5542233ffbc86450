// ITxtStream: characters, integers, words and lines out of the text.
#include <bvc/char_class.h>
#include <bvc/number_text.h>
#include <bvc/text_streams.h>

#include <algorithm>

#include "streams/decimal_float.h"

namespace BVC {

// Reads characters, numbers, words and lines by looking at the next character with peek and
// consuming it only when it belongs to the item. The extraction operators first pass readable,
// which refuses a failed stream and skips white space if kSkipWhite is set; the line readers skip
// nothing, so leading blanks are kept. A failure goes through setState, and later extractions then
// read nothing until it is cleared.
ITxtStream::ITxtStream(FileBase* device, std::uint32_t flags) : TxtStream(flags) { attach(device, true); }

void ITxtStream::attach(FileBase* device, bool attach) {
  IStream::attach(device, attach);
  // Repeated for each new device; after a detach there is none to switch.
  if (this->device() != nullptr) this->device()->setTextMode(true);
}

void ITxtStream::setState(std::uint32_t bits) {
  Ios::setState(bits);
  // The format state gets the bits too, so failures must be set through this method and not
  // through Ios::setState alone.
  setFormatBits(bits);
}

// True when an item may be read; skips white space first when asked.
bool ITxtStream::readable() {
  if (failed()) return false;
  // Reaching the end here is no failure: the result is still true and the caller must handle a
  // peek of -1. The loop relies on charIsSpace being false for -1, since skip does not advance at
  // the end.
  if ((flags() & kSkipWhite) != 0) {
    while (charIsSpace(peek())) skip();
  }
  return true;
}

ITxtStream& ITxtStream::skipWhiteSpace() {
  while (charIsSpace(peek())) skip();
  return *this;
}

ITxtStream& ITxtStream::operator>>(char& c) {
  if (!readable()) return *this;
  const int got = get();
  if (got == -1) setState(kFail);
  // At the end of the input c becomes NUL, while a stream that had already failed leaves it
  // unchanged.
  c = got == -1 ? '\0' : static_cast<char>(got);
  return *this;
}

ITxtStream& ITxtStream::operator>>(signed char& c) { return *this >> reinterpret_cast<char&>(c); }
ITxtStream& ITxtStream::operator>>(unsigned char& c) { return *this >> reinterpret_cast<char&>(c); }

// An optional sign, then hexadecimal digits (kHex, or after "0x"), a
// decimal number (a leading "0" followed by a digit is still decimal), or
// a lone "0". A missing digit fails and is left unread.
template <class T>
ITxtStream& ITxtStream::readInteger(T& value) {
  if (!readable()) return *this;
  bool negative = false;
  // The sign is consumed even if no digit follows, so "-x" fails with "x" left unread.
  if (peek() == '+' || peek() == '-') negative = get() == '-';
  bool hex = (flags() & kHex) != 0;
  // "0x1F" gives 31, "017" gives 17, and "0" before a blank gives 0. With kHex already set no "0x"
  // prefix is looked for.
  if (!hex && peek() == '0') {
    skip();
    const int after = peek();
    if (after == 'x' || after == 'X') {
      skip();
      hex = true;
    } else if (!charIsDigit(after)) {
      value = 0;
      return *this;
    }
  }
  const int first = peek();
  if (first == -1 || !(hex ? charIsHexDigit(first) : charIsDigit(first))) {
    // The value keeps its old contents, unlike in readFloating, which sets 0.
    setState(kFail);
    return *this;
  }
  const std::uint64_t digits = hex ? readHexDigits64(*this, get()) : readDecimalDigits64(*this, get());
  // The negation wraps in 64 bits and the cast keeps the low bits: "-5" becomes 2^64 - 5 and then
  // -5 in every signed type. A number too large for T is cut the same way, so 65537 read as 16
  // bits gives 1.
  value = static_cast<T>(negative ? 0 - digits : digits);
  return *this;
}

ITxtStream& ITxtStream::operator>>(std::int16_t& value) { return readInteger(value); }
ITxtStream& ITxtStream::operator>>(std::uint16_t& value) { return readInteger(value); }
ITxtStream& ITxtStream::operator>>(std::int32_t& value) { return readInteger(value); }
ITxtStream& ITxtStream::operator>>(std::uint32_t& value) { return readInteger(value); }
ITxtStream& ITxtStream::operator>>(std::int64_t& value) { return readInteger(value); }
ITxtStream& ITxtStream::operator>>(std::uint64_t& value) { return readInteger(value); }

template <class T>
ITxtStream& ITxtStream::readFloating(T& value) {
  if (!readable()) return *this;
  const auto parsed = detail::readDecimalFloat(*this);
  if (!parsed) {
    value = 0;
    setState(kFail);
    return *this;
  }
  value = detail::clampToFinite<T>(*parsed);
  return *this;
}

ITxtStream& ITxtStream::operator>>(float& value) { return readFloating(value); }
ITxtStream& ITxtStream::operator>>(double& value) { return readFloating(value); }

// The character that stops the copy stays unread, so the caller can tell a delimiter from the end.
// No terminator is added.
template <class Stop>
std::size_t ITxtStream::readChars(char* out, std::size_t capacity, Stop stop) {
  std::size_t count = 0;
  while (count < capacity) {
    const int c = peek();
    if (c == -1 || c == 0 || stop(c)) break;
    out[count++] = static_cast<char>(get());
  }
  return count;
}

ITxtStream& ITxtStream::readWord(char* buffer, std::size_t size) {
  // The limit includes the terminating NUL: a size of 80 and a width of 10 allow 9 characters. The
  // width serves one item and is reset even if the call fails.
  const std::size_t limit = width() > 0 ? std::min(size, static_cast<std::size_t>(width())) : size;
  setWidth(0);
  if (buffer == nullptr || limit == 0) {
    setState(kFail);
    return *this;
  }
  buffer[0] = '\0';
  if (!readable()) return *this;
  const std::size_t count = readChars(buffer, limit - 1, [](int c) { return charIsSpace(c); });
  buffer[count] = '\0';
  // An empty word fails only at the end of the input, not when white space stopped it at once.
  if (count == 0 && peek() == -1) setState(kFail);
  return *this;
}

ITxtStream& ITxtStream::operator>>(String& word) {
  word.clear();
  if (!readable()) return *this;
  char piece[kStringPieceChars];
  // One call takes at most kStringPieceChars characters; the rest of a longer word is left for the
  // next extraction.
  const std::size_t count = readChars(piece, sizeof piece, [](int c) { return charIsSpace(c); });
  word.appendText(piece, static_cast<std::int32_t>(count));
  if (count == 0 && peek() == -1) setState(kFail);
  return *this;
}

ITxtStream& ITxtStream::getLine(char* buffer, std::size_t count, char delimiter) {
  // A count of 0 takes the buffer size from the width.
  if (count == 0) count = static_cast<std::size_t>(std::max(width(), 0));
  setWidth(0);
  if (buffer == nullptr || count == 0) {
    setState(kFail);
    return *this;
  }
  buffer[0] = '\0';
  if (failed()) return *this;
  // peek delivers 0 to 255, so the delimiter is made unsigned too; a negative char would never
  // match a byte and could match -1.
  const auto is_delimiter = [delimiter](int c) { return c == static_cast<unsigned char>(delimiter); };
  const std::size_t got = readChars(buffer, count - 1, is_delimiter);
  buffer[got] = '\0';
  // The delimiter is consumed but not stored. If the text fills the buffer exactly it stays
  // unread: "abc" and a newline with a count of 4 give "abc", and the next call gives an empty
  // line.
  if (got < count - 1 && is_delimiter(peek())) {
    skip();
  } else if (got == 0 && peek() == -1) {
    setState(kFail);
  }
  return *this;
}

ITxtStream& ITxtStream::readLine(String& line, char delimiter) {
  line.clear();
  if (failed()) return *this;
  const auto is_delimiter = [delimiter](int c) { return c == static_cast<unsigned char>(delimiter); };
  char piece[kStringPieceChars];
  std::size_t total = 0;
  for (;;) {
    const std::size_t got = readChars(piece, sizeof piece, is_delimiter);
    line.appendText(piece, static_cast<std::int32_t>(got));
    total += got;
    // A short piece means that something stopped the copy. A line that fills the piece exactly
    // takes another round that gets 0 characters.
    if (got < sizeof piece) break;
  }
  if (is_delimiter(peek())) {
    skip();
  } else if (total == 0 && peek() == -1) {
    // A last line without a delimiter still succeeds; only an empty read at the end fails.
    setState(kFail);
  }
  return *this;
}

}  // namespace BVC
