// FileBase: the byte-device interface beneath files, memory buffers, byte
// queues and pipes. Devices report failures through their results: short
// counts, false, positions that did not move.
#pragma once

#include <cstdint>

namespace BVC {

class FileBase {
 public:
  // Flag bits common to all devices.
  static constexpr std::uint32_t kOpen = 0x001;
  static constexpr std::uint32_t kReadable = 0x002;
  static constexpr std::uint32_t kWritable = 0x004;
  static constexpr std::uint32_t kPositionable = 0x008;
  static constexpr std::uint32_t kTextMode = 0x010;
  static constexpr std::uint32_t kDeviceSpecific = 0x100;
  static constexpr std::uint32_t kGrowable = 0x200;

  // Origins of seek and seekWrite. Offset 0 from the current position means
  // back to the start, on every positionable device.
  static constexpr int kFromStart = 0;
  static constexpr int kFromCurrent = 1;
  static constexpr int kFromEnd = 2;

  // Size of the pieces in which devices are copied into each other.
  static constexpr std::uint32_t kCopyPieceBytes = 2048;

  explicit FileBase(std::uint32_t flags = 0) : flags_(flags) {}
  FileBase(const FileBase&) = default;
  FileBase& operator=(const FileBase&) = default;
  virtual ~FileBase() = default;

  virtual bool open(std::uint32_t mode);
  virtual void close();
  virtual std::int64_t tell();
  virtual std::int64_t tellWrite();
  virtual std::int64_t seek(std::int64_t offset, int origin);
  virtual std::int64_t seekWrite(std::int64_t offset, int origin);
  virtual std::uint32_t read(void* buffer, std::uint32_t count) = 0;
  virtual std::uint32_t write(const void* buffer, std::uint32_t count) = 0;

  // Rewinds the source, then copies it here until a read gives nothing.
  // Stops early, and gives false, when this device takes fewer bytes than offered.
  bool copyFrom(FileBase& source);
  bool copyTo(FileBase& target);

  std::uint32_t flags() const { return flags_; }
  bool isOpen() const { return (flags_ & kOpen) != 0; }

 protected:
  void setFlags(std::uint32_t bits) { flags_ |= bits; }
  void clearFlags(std::uint32_t bits) { flags_ &= ~bits; }

 private:
  std::uint32_t flags_;
};

}  // namespace BVC
