// Text streams: ITxtStream parses numbers, words and lines, OTxtStream
// formats numbers and texts with the format state of TxtStream (base, case,
// sign, width, fill, precision, adjustment). Attaching sets the device's
// text mode. Nothing depends on the locale.
#pragma once

#include <bvc/ios.h>
#include <bvc/string.h>
#include <bvc/txt_stream.h>

#include <cstddef>
#include <cstdint>

namespace BVC {

class ITxtStream : public IStream, public TxtStream {
 public:
  // Longest word or line piece read into a String at once.
  static constexpr std::size_t kStringPieceChars = 4079;

  explicit ITxtStream(FileBase* device = nullptr, std::uint32_t flags = 0);
  void attach(FileBase* device, bool attach) override;
  // Fail and bad go to the state, other bits to the format flags.
  void setState(std::uint32_t bits) override;

  // Every item but a line first skips white space when kSkipWhite is set;
  // nothing is read once the stream has failed. A number that cannot be
  // read leaves its target as it was.
  ITxtStream& operator>>(char& c);
  ITxtStream& operator>>(signed char& c);
  ITxtStream& operator>>(unsigned char& c);
  ITxtStream& operator>>(std::int16_t& value);
  ITxtStream& operator>>(std::uint16_t& value);
  ITxtStream& operator>>(std::int32_t& value);
  ITxtStream& operator>>(std::uint32_t& value);
  ITxtStream& operator>>(std::int64_t& value);
  ITxtStream& operator>>(std::uint64_t& value);
  ITxtStream& operator>>(float& value);
  ITxtStream& operator>>(double& value);
  // A word: up to white space, a NUL (left unread) or the end, at most 4079 characters.
  ITxtStream& operator>>(String& word);
  // A word into a character array, bounded by its size (and the field width).
  template <std::size_t N>
  ITxtStream& operator>>(char (&buffer)[N]) {
    return readWord(buffer, N);
  }
  // At most size - 1 characters (fewer when a field width is set).
  ITxtStream& readWord(char* buffer, std::size_t size);
  // Up to count - 1 characters, until the delimiter (taken, not stored), a
  // NUL (left unread) or the end; count 0 takes the field width, and with
  // neither nothing is read and the stream fails.
  ITxtStream& getLine(char* buffer, std::size_t count, char delimiter = '\n');
  // The whole line, however long.
  ITxtStream& readLine(String& line, char delimiter = '\n');
  // Skips white space whether or not kSkipWhite is set.
  ITxtStream& skipWhiteSpace();

 private:
  bool readable();
  template <class T>
  ITxtStream& readInteger(T& value);
  template <class T>
  ITxtStream& readFloating(T& value);
  // Characters of a word or line into out (capacity chars); returns how many.
  template <class Stop>
  std::size_t readChars(char* out, std::size_t capacity, Stop stop);
};

class OTxtStream : public OStream, public TxtStream {
 public:
  explicit OTxtStream(FileBase* device = nullptr, std::uint32_t flags = 0);
  void attach(FileBase* device, bool attach) override;
  void setState(std::uint32_t bits) override;

  OTxtStream& operator<<(char c) { return putChar(c); }
  OTxtStream& operator<<(signed char c) { return putChar(static_cast<char>(c)); }
  OTxtStream& operator<<(unsigned char c) { return putChar(static_cast<char>(c)); }
  OTxtStream& operator<<(std::int16_t value);
  OTxtStream& operator<<(std::uint16_t value);
  OTxtStream& operator<<(std::int32_t value);
  OTxtStream& operator<<(std::uint32_t value);
  OTxtStream& operator<<(std::int64_t value);
  OTxtStream& operator<<(std::uint64_t value);
  OTxtStream& operator<<(float value);
  OTxtStream& operator<<(double value);
  OTxtStream& operator<<(const char* text) { return writeText(text); }
  OTxtStream& operator<<(const String& text) { return writeText(text.text()); }

  // The character with width - 1 fill characters before (right adjust) or after (left adjust).
  OTxtStream& putChar(char c);
  OTxtStream& writeText(const char* text);
  // The padding rule: width less prefix and digits, placed by the adjust bit
  // (none without one); the width is used up.
  OTxtStream& writePadded(const char* prefix, const char* digits);
  // The value as exactly `digits` hexadecimal digits (zero-filled manipulators).
  OTxtStream& writeZeroFilledHex(std::uint32_t value, int digits);

 private:
  OTxtStream& writeInteger(std::uint64_t magnitude, bool negative, int bits);
  OTxtStream& writeFloating(double value);
};

// Manipulators of the format state, for both kinds of text stream.
TxtStream& dec(TxtStream& stream);      // clears kHex
TxtStream& hex(TxtStream& stream);      // sets kHex
TxtStream& decOnce(TxtStream& stream);  // the next integer in decimal on a hexadecimal stream
TxtStream& hexOnce(TxtStream& stream);  // the next integer in hexadecimal on a decimal stream
inline ITxtStream& operator>>(ITxtStream& stream, TxtStream& (*manipulator)(TxtStream&)) {
  manipulator(stream);
  return stream;
}
inline OTxtStream& operator<<(OTxtStream& stream, TxtStream& (*manipulator)(TxtStream&)) {
  manipulator(stream);
  return stream;
}

// Manipulators of output.
OTxtStream& endl(OTxtStream& stream);  // "\n", then flush
OTxtStream& ends(OTxtStream& stream);  // a NUL byte
OTxtStream& flush(OTxtStream& stream);
inline OTxtStream& operator<<(OTxtStream& stream, OTxtStream& (*manipulator)(OTxtStream&)) {
  return manipulator(stream);
}

// Manipulators with a value.
struct FormatManipulator {
  void (*apply)(TxtStream& stream, std::int32_t value);
  std::int32_t value;
};
FormatManipulator base(std::int32_t base);  // 16: hexadecimal, else decimal
FormatManipulator fill(char c);
FormatManipulator precision(std::int32_t digits);
FormatManipulator width(std::int32_t chars);
FormatManipulator setFlags(std::uint32_t flags);    // setf(flags, flags)
FormatManipulator resetFlags(std::uint32_t flags);  // setf(0, flags)
inline ITxtStream& operator>>(ITxtStream& stream, FormatManipulator manipulator) {
  manipulator.apply(stream, manipulator.value);
  return stream;
}
inline OTxtStream& operator<<(OTxtStream& stream, FormatManipulator manipulator) {
  manipulator.apply(stream, manipulator.value);
  return stream;
}

// Zero-filled hexadecimal of a byte, a 16-bit and a 32-bit value (2, 4, 8 digits).
struct ZeroFilled {
  std::uint32_t value;
  int digits;
};
inline ZeroFilled zeroFilledByte(std::uint8_t value) { return {value, 2}; }
inline ZeroFilled zeroFilled16(std::uint16_t value) { return {value, 4}; }
inline ZeroFilled zeroFilled(std::uint32_t value) { return {value, 8}; }
inline OTxtStream& operator<<(OTxtStream& stream, ZeroFilled item) {
  return stream.writeZeroFilledHex(item.value, item.digits);
}

}  // namespace BVC
