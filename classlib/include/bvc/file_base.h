// FileBase: the byte-device interface beneath files, memory buffers, byte
// queues and pipes. Devices report failures through their results: short
// counts, false, positions that did not move. A device knows the input and
// the output stream attached to it, so that two streams never read ahead of
// each other on it.
#pragma once

#include <cstdint>

namespace BVC {

class IStream;
class OStream;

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
  // A copy takes the flags; the streams stay with the original.
  FileBase(const FileBase& other) : flags_(other.flags_) {}
  FileBase& operator=(const FileBase& other) {
    flags_ = other.flags_;
    return *this;
  }
  // Tells the attached streams to detach.
  virtual ~FileBase();

  virtual bool open(std::uint32_t mode);
  virtual void close();
  virtual std::int64_t tell();
  virtual std::int64_t tellWrite();
  virtual std::int64_t seek(std::int64_t offset, int origin);
  virtual std::int64_t seekWrite(std::int64_t offset, int origin);
  virtual std::uint32_t read(void* buffer, std::uint32_t count) = 0;
  virtual std::uint32_t write(const void* buffer, std::uint32_t count) = 0;

  // Tells both attached streams to detach and forgets them.
  virtual void detachStreams();
  // Attaching a stream while another input stream is attached detaches that
  // one and hands the bytes it read ahead to the new one, to be read first;
  // detaching (attach false) forgets the stream when it is the attached one.
  virtual void setInputStream(IStream* stream, bool attach);
  // Attaching detaches (and so flushes) a different output stream first.
  virtual void setOutputStream(OStream* stream, bool attach);
  // Both at once, for an object that is an input and an output stream.
  virtual void setStreams(IStream* input, OStream* output, bool attach);
  IStream* inputStream() const { return input_; }
  OStream* outputStream() const { return output_; }
  // The text-mode bit, which text streams set and binary streams clear.
  void setTextMode(bool text) { text ? setFlags(kTextMode) : clearFlags(kTextMode); }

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
  IStream* input_ = nullptr;   // not owned
  OStream* output_ = nullptr;  // not owned
};

}  // namespace BVC
