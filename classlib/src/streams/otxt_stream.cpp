// OTxtStream: numbers and texts formatted by the format state, and the
// manipulators.
#include <bvc/number_text.h>
#include <bvc/text_functions.h>
#include <bvc/text_streams.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace BVC {

// Turns numbers and texts into characters according to the format state and sends them through
// OStream's buffer. Numbers are first built in a local array; writePadded then measures prefix and
// digits, places the fill characters and resets the width. The width thus serves one item and
// kOtherBaseOnce one integer, while base, fill and precision stay until changed. The manipulators
// at the end only change that state, put a single character or flush.
OTxtStream::OTxtStream(FileBase* device, std::uint32_t flags) : TxtStream(flags) { attach(device, true); }

void OTxtStream::attach(FileBase* device, bool attach) {
  OStream::attach(device, attach);
  if (this->device() != nullptr) this->device()->setTextMode(true);
}

void OTxtStream::setState(std::uint32_t bits) {
  Ios::setState(bits);
  setFormatBits(bits);
}

OTxtStream& OTxtStream::writePadded(const char* prefix, const char* digits) {
  const auto prefix_length = static_cast<std::int32_t>(strLength(prefix));
  const auto digits_length = static_cast<std::int32_t>(strLength(digits));
  // With a width of 8, "-" and "42" leave 5 fill characters: before the sign when right-adjusted,
  // between sign and digits when internal, after the digits when left-adjusted. A text longer than
  // the width is not cut.
  const std::int32_t padding = std::max(0, width() - digits_length - prefix_length);
  setWidth(0);
  // With no adjust bit set nothing is padded, yet the width is used up.
  const std::uint32_t adjust = flags() & kAdjustGroup;
  const auto pad = [&] {
    for (std::int32_t i = 0; adjust != 0 && i < padding; ++i) {
      if (!put(fill())) setState(kFail);
    }
  };
  const auto text = [&](const char* part, std::int32_t length) {
    // An empty part is skipped because OStream::write takes a count of 0 as a request to measure
    // the text itself.
    if (length > 0 && write(part, static_cast<std::uint32_t>(length)) != static_cast<std::uint32_t>(length)) {
      setState(kFail);
    }
  };
  if (adjust == kAdjustRight) pad();
  text(prefix, prefix_length);
  if (adjust == kAdjustInternal) pad();
  text(digits, digits_length);
  if (adjust == kAdjustLeft) pad();
  return *this;
}

OTxtStream& OTxtStream::putChar(char c) {
  const char text[2] = {c, '\0'};
  // writePadded finds the length by the terminator, so a NUL would count as an empty text there.
  if (c != '\0') return writePadded("", text);
  // A NUL character is written as itself, padded like any other.
  const std::uint32_t adjust = flags() & kAdjustGroup;
  const std::int32_t padding = adjust != 0 ? std::max(0, width() - 1) : 0;
  setWidth(0);
  for (std::int32_t i = 0; adjust == kAdjustRight && i < padding; ++i) put(fill());
  if (!put('\0')) setState(kFail);
  for (std::int32_t i = 0; adjust == kAdjustLeft && i < padding; ++i) put(fill());
  return *this;
}

// A null pointer counts as an empty text and is still padded to the width.
OTxtStream& OTxtStream::writeText(const char* text) { return writePadded("", text != nullptr ? text : ""); }

OTxtStream& OTxtStream::writeInteger(std::uint64_t magnitude, bool negative, int bits) {
  // kOtherBaseOnce inverts the standing base: with kHex off it selects hexadecimal, with kHex on
  // decimal.
  const bool hex = ((flags() & kHex) != 0) != ((flags() & kOtherBaseOnce) != 0);
  char digits[32];
  // The digits are written backward from the last byte. The longest case, 20 decimal digits of a
  // 64-bit number, fits easily.
  char* end = digits + sizeof digits - 1;
  const char* prefix = "";
  if (hex) {
    // A shift by 64 would be undefined, hence the separate case. The mask cuts a negative value to
    // its own size: a 16-bit -1 is all ones in 64 bits and comes out as ffff.
    const std::uint64_t mask = bits == 64 ? ~0ull : (1ull << bits) - 1;
    const bool upper = (flagByte() & kByteUpperCase) != 0;
    const std::uint64_t value = (negative ? 0 - magnitude : magnitude) & mask;
    if ((flagByte() & kByteShowBase) != 0) prefix = upper ? "0X" : "0x";
    writePadded(prefix, hexTextBackward64(end, value, upper));
  } else {
    if (negative) {
      prefix = "-";
    } else if ((flagByte() & kByteShowPlus) != 0 && magnitude != 0) {  // positive, or non-zero unsigned
      prefix = "+";
    }
    writePadded(prefix, decimalTextBackward64(end, magnitude));
  }
  // Cleared after each integer in either base. Texts and floating numbers do not reach this line,
  // so the bit waits for the next integer.
  setf(0, kOtherBaseOnce);
  return *this;
}

namespace {

// Through the 64-bit form, so that the most negative value has its magnitude too.
template <class T>
std::uint64_t magnitudeOf(T value) {
  // For a 16-bit -32768 the bits are 2^64 - 32768, and subtracting them from 0 gives 32768, which
  // the type itself cannot hold.
  const auto bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
  return value < 0 ? 0 - bits : bits;
}

}  // namespace

OTxtStream& OTxtStream::operator<<(std::int16_t value) { return writeInteger(magnitudeOf(value), value < 0, 16); }
OTxtStream& OTxtStream::operator<<(std::uint16_t value) { return writeInteger(value, false, 16); }
OTxtStream& OTxtStream::operator<<(std::int32_t value) { return writeInteger(magnitudeOf(value), value < 0, 32); }
OTxtStream& OTxtStream::operator<<(std::uint32_t value) { return writeInteger(value, false, 32); }
OTxtStream& OTxtStream::operator<<(std::int64_t value) { return writeInteger(magnitudeOf(value), value < 0, 64); }
OTxtStream& OTxtStream::operator<<(std::uint64_t value) { return writeInteger(value, false, 64); }

// Fixed ("f"), scientific ("e") or general ("g") with the precision (6 by
// default), as printf writes them.
OTxtStream& OTxtStream::writeFloating(double value) {
  const std::int32_t digits = precision() >= 0 ? precision() : 6;
  const auto format = (flags() & kFixed) != 0        ? std::chars_format::fixed
                      : (flags() & kScientific) != 0 ? std::chars_format::scientific
                                                     : std::chars_format::general;
  // The largest double has 309 digits before the point, so fixed notation with 6 decimals needs
  // 316 characters.
  char text[400];
  // The sign is left out here and passed as a prefix, so that internal padding can go between it
  // and the digits. to_chars adds no terminator, so one is set behind its result.
  const auto result = std::to_chars(text, text + sizeof text - 1, std::fabs(value), format, digits);
  *(result.ec == std::errc() ? result.ptr : text) = '\0';
  // signbit also catches negative zero, which prints with "-". Unlike for integers, a zero gets
  // the "+" too.
  const char* prefix = std::signbit(value) ? "-" : (flagByte() & kByteShowPlus) != 0 ? "+" : "";
  return writePadded(prefix, text);
}

OTxtStream& OTxtStream::operator<<(float value) { return writeFloating(value); }
OTxtStream& OTxtStream::operator<<(double value) { return writeFloating(value); }

// Width, adjustment and base flags have no effect; only the upper-case flag counts. The value 0xAB
// with 8 digits gives 000000ab, and a value with more digits than asked is written whole. The
// array holds 15 characters before its last byte, so digits must not exceed 15.
OTxtStream& OTxtStream::writeZeroFilledHex(std::uint32_t value, int digits) {
  char text[16];
  char* end = text + sizeof text - 1;
  char* first = hexTextBackward(end, value, (flagByte() & kByteUpperCase) != 0);
  while (end - first < digits) *--first = '0';
  setWidth(0);
  if (write(first, static_cast<std::uint32_t>(end - first)) != static_cast<std::uint32_t>(end - first)) {
    setState(kFail);
  }
  return *this;
}

TxtStream& dec(TxtStream& stream) {
  stream.setf(0, TxtStream::kHex);
  return stream;
}

TxtStream& hex(TxtStream& stream) {
  stream.setf(TxtStream::kHex, TxtStream::kHex);
  return stream;
}

TxtStream& decOnce(TxtStream& stream) {
  // The bit means "the other base", so it is set only while kHex is on; in decimal it would turn
  // the next integer into hexadecimal.
  if ((stream.flags() & TxtStream::kHex) != 0) stream.setf(TxtStream::kOtherBaseOnce, TxtStream::kOtherBaseOnce);
  return stream;
}

TxtStream& hexOnce(TxtStream& stream) {
  if ((stream.flags() & TxtStream::kHex) == 0) stream.setf(TxtStream::kOtherBaseOnce, TxtStream::kOtherBaseOnce);
  return stream;
}

// The flush on each call makes this dearer than a plain newline where many lines are written.
OTxtStream& endl(OTxtStream& stream) {
  stream.put('\n');
  stream.flush();
  return stream;
}

OTxtStream& ends(OTxtStream& stream) {
  // Goes straight to the buffer, so neither fill nor width applies, and a set width stays for the
  // next item.
  stream.put('\0');
  return stream;
}

OTxtStream& flush(OTxtStream& stream) {
  stream.flush();
  return stream;
}

FormatManipulator base(std::int32_t base) {
  // Any value other than 16 selects decimal. The lambda captures nothing; its argument travels
  // beside it in the manipulator until that is applied to a stream.
  return {[](TxtStream& stream, std::int32_t value) { value == 16 ? hex(stream) : dec(stream); }, base};
}
FormatManipulator fill(char c) {
  return {[](TxtStream& stream, std::int32_t value) { stream.setFill(static_cast<char>(value)); }, c};
}
FormatManipulator precision(std::int32_t digits) {
  return {[](TxtStream& stream, std::int32_t value) { stream.setPrecision(value); }, digits};
}
FormatManipulator width(std::int32_t chars) {
  return {[](TxtStream& stream, std::int32_t value) { stream.setWidth(value); }, chars};
}
FormatManipulator setFlags(std::uint32_t flags) {
  return {[](TxtStream& stream, std::int32_t value) {
            // Passing the flags as their own mask leaves other bits alone, except that setf
            // replaces the whole adjust or notation group when one of its bits is given. The trip
            // through int32_t keeps all bits.
            stream.setf(static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value));
          },
          static_cast<std::int32_t>(flags)};
}
FormatManipulator resetFlags(std::uint32_t flags) {
  return {[](TxtStream& stream, std::int32_t value) { stream.setf(0, static_cast<std::uint32_t>(value)); },
          static_cast<std::int32_t>(flags)};
}

}  // namespace BVC
