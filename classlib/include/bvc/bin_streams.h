// Binary streams: fixed-size values as their little-endian bytes and texts
// as a 32-bit length followed by the characters (no NUL). Attaching clears
// the device's text mode.
#pragma once

#include <bvc/ios.h>
#include <bvc/string.h>

#include <cstdint>

namespace BVC {

// What both directions share: the byte order, which is the host's (little-endian).
class BinStream {};

class OBinStream : public OStream, public BinStream {
 public:
  explicit OBinStream(FileBase* device = nullptr);
  void attach(FileBase* device, bool attach) override;

  // A short write sets fail.
  OBinStream& operator<<(char value) { return writeBytes(&value, 1); }
  OBinStream& operator<<(std::int8_t value) { return writeBytes(&value, 1); }
  OBinStream& operator<<(std::uint8_t value) { return writeBytes(&value, 1); }
  OBinStream& operator<<(std::int16_t value) { return writeBytes(&value, 2); }
  OBinStream& operator<<(std::uint16_t value) { return writeBytes(&value, 2); }
  OBinStream& operator<<(std::int32_t value) { return writeBytes(&value, 4); }
  OBinStream& operator<<(std::uint32_t value) { return writeBytes(&value, 4); }
  OBinStream& operator<<(std::int64_t value) { return writeBytes(&value, 8); }
  OBinStream& operator<<(std::uint64_t value) { return writeBytes(&value, 8); }
  OBinStream& operator<<(float value) { return writeBytes(&value, 4); }
  OBinStream& operator<<(double value) { return writeBytes(&value, 8); }
  OBinStream& operator<<(const char* text);
  OBinStream& operator<<(const String& text) { return writeString(text.text(), text.length()); }
  OBinStream& writeString(const char* text, std::uint32_t length);

 private:
  OBinStream& writeBytes(const void* bytes, std::uint32_t count);
};

class IBinStream : public IStream, public BinStream {
 public:
  // Texts longer than this are taken as damage: the read fails.
  static constexpr std::uint32_t kMaxStringBytes = 16u << 20;

  explicit IBinStream(FileBase* device = nullptr);
  void attach(FileBase* device, bool attach) override;

  // A short read sets fail and gives 0; reads stop only when bad.
  IBinStream& operator>>(char& value) { return readBytes(&value, 1); }
  IBinStream& operator>>(std::int8_t& value) { return readBytes(&value, 1); }
  IBinStream& operator>>(std::uint8_t& value) { return readBytes(&value, 1); }
  IBinStream& operator>>(std::int16_t& value) { return readBytes(&value, 2); }
  IBinStream& operator>>(std::uint16_t& value) { return readBytes(&value, 2); }
  IBinStream& operator>>(std::int32_t& value) { return readBytes(&value, 4); }
  IBinStream& operator>>(std::uint32_t& value) { return readBytes(&value, 4); }
  IBinStream& operator>>(std::int64_t& value) { return readBytes(&value, 8); }
  IBinStream& operator>>(std::uint64_t& value) { return readBytes(&value, 8); }
  IBinStream& operator>>(float& value) { return readBytes(&value, 4); }
  IBinStream& operator>>(double& value) { return readBytes(&value, 8); }
  // The text up to its first NUL. Empty once the stream has failed; a
  // length from the data is trusted only up to kMaxStringBytes and read in
  // pieces, so no length makes it allocate more than the stream holds.
  IBinStream& operator>>(String& text);

 private:
  IBinStream& readBytes(void* value, std::uint32_t count);
};

}  // namespace BVC
