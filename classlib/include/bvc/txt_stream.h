// Format state of the text streams: flags word, flag byte, precision, width
// and fill character, and the setf rules that keep the flag groups whole.
#pragma once

#include <cstdint>

namespace BVC {

class TxtStream {
 public:
  // Format flags word.
  static constexpr std::uint32_t kSkipWhite = 0x000100;
  static constexpr std::uint32_t kShowBase = 0x000200;
  static constexpr std::uint32_t kKept = 0x000400;
  static constexpr std::uint32_t kShowPlus = 0x000800;
  static constexpr std::uint32_t kUpperCase = 0x001000;
  static constexpr std::uint32_t kOtherBaseOnce = 0x004000;
  static constexpr std::uint32_t kHex = 0x008000;
  static constexpr std::uint32_t kAdjustLeft = 0x010000;
  static constexpr std::uint32_t kAdjustRight = 0x020000;
  static constexpr std::uint32_t kAdjustInternal = 0x040000;
  static constexpr std::uint32_t kAdjustGroup = 0x070000;
  static constexpr std::uint32_t kScientific = 0x100000;
  static constexpr std::uint32_t kFixed = 0x200000;
  static constexpr std::uint32_t kNotationGroup = 0x300000;

  // Flag byte.
  static constexpr std::uint8_t kByteShowBase = 0x01;
  static constexpr std::uint8_t kByteUpperCase = 0x02;
  static constexpr std::uint8_t kByteShowPlus = 0x04;

  // The flags given become the whole initial state (setf with all mask bits).
  explicit TxtStream(std::uint32_t flags = 0);

  // Clears the masked bits, then takes over the masked bits of flags by the
  // rules of each bit and group; returns the resulting flags word.
  std::uint32_t setf(std::uint32_t flags, std::uint32_t mask);

  // The format part of a stream's setState: every bit but fail (0x2) and
  // bad (0x8) is set with setf.
  void setFormatBits(std::uint32_t bits) {
    const std::uint32_t format = bits & ~0xAu;
    if (format != 0) setf(format, format);
  }

  std::uint32_t flags() const { return flags_; }
  std::uint8_t flagByte() const { return flag_byte_; }
  std::int32_t precision() const { return precision_; }
  std::int32_t width() const { return width_; }
  char fill() const { return fill_; }
  void setPrecision(std::int32_t precision) { precision_ = precision; }
  void setWidth(std::int32_t width) { width_ = width; }
  void setFill(char fill) { fill_ = fill; }

 private:
  std::uint32_t flags_ = 0x20100;
  std::uint8_t flag_byte_ = 0;
  std::int32_t precision_ = -1;
  std::int32_t width_ = 0;
  char fill_ = ' ';
};

}  // namespace BVC
