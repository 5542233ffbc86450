// The stream base classes: a buffer of 16384 bytes over one attached device
// (FileBase), read through IStream and written through OStream. No stream
// operation throws; failures are state bits.
#pragma once

#include <bvc/file_base.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace BVC {

class IosBase {
 public:
  IosBase() = default;
  IosBase(const IosBase&) = delete;
  IosBase& operator=(const IosBase&) = delete;
  virtual ~IosBase() = default;

  // Detaches from the current device, then attaches to device when attach
  // is set (and device is not null).
  virtual void attach(FileBase* device, bool attach) = 0;
};

class Ios : public IosBase {
 public:
  // State bits.
  static constexpr std::uint32_t kOwnsBlock = 0x1;
  static constexpr std::uint32_t kFail = 0x2;
  static constexpr std::uint32_t kEnd = 0x4;   // a read or write came out short
  static constexpr std::uint32_t kBad = 0x8;   // no buffer block
  static constexpr std::size_t kBufferBytes = 16384;
  static constexpr std::size_t kPutBackRoom = 512;

  FileBase* device() const { return device_; }
  std::uint32_t state() const { return state_; }
  bool failed() const { return (state_ & (kFail | kBad)) != 0; }
  bool atEnd() const { return (state_ & kEnd) != 0; }
  bool bad() const { return (state_ & kBad) != 0; }
  // ORs the fail and bad bits into the state.
  virtual void setState(std::uint32_t bits);
  void clearState(std::uint32_t bits) { state_ &= ~bits; }

  virtual bool flush() { return false; }

 protected:
  Ios();
  ~Ios() override;

  // The device went away without a word to it (its destructor ran).
  void forgetDevice() { device_ = nullptr; }
  bool positionable() const { return device_ != nullptr && (device_->flags() & FileBase::kPositionable) != 0; }

  FileBase* device_ = nullptr;  // not owned
  std::unique_ptr<char[]> block_;
  std::size_t block_size_ = 0;
  std::uint32_t state_ = 0;

  friend class FileBase;
};

class IStream : public Ios {
 public:
  IStream() = default;
  explicit IStream(FileBase* device);
  ~IStream() override;

  // Gives unread bytes back to a positionable device (or, when another
  // stream attaches to it, hands them to that stream), then attaches.
  void attach(FileBase* device, bool attach) override;

  int peek();  // the next byte or -1
  int get();   // the next byte, taken; -1 at the end or when bad
  int next();  // takes one byte, then as peek
  void skip();
  int getOrZero();
  // Copies from the buffer, then reads what is still wanted from the device
  // directly; sets the end bit when fewer bytes than asked come.
  std::uint32_t read(void* buffer, std::uint32_t count);
  // In front of the next byte; the buffer grows in front when needed.
  void putBack(char byte);
  // The device's read position less the unread bytes; -1 when bad or detached.
  std::int64_t tell();
  // On a positionable device only (0 otherwise).
  std::int64_t seek(std::int64_t offset, int origin);
  bool rewind();
  // Refills the buffer; true when bytes came.
  virtual bool underflow();

  std::size_t unreadBytes() const { return end_ - get_; }

 private:
  friend class FileBase;
  // Moves the unread bytes to the stream that takes this one's place.
  void handOver(IStream& next);
  void takeFront(const char* bytes, std::size_t count);
  // Moves a positionable device back to the first byte not yet delivered.
  void giveBack();

  std::size_t get_ = 0;  // offsets into the block: unread bytes are [get_, end_)
  std::size_t end_ = 0;
  // Where the bytes of the last refill start in the block and in the device.
  // A text-mode device delivers fewer bytes than it holds (it drops CRs),
  // so giving bytes back means reading the delivered ones again from there.
  std::size_t fill_begin_ = 0;
  std::int64_t fill_position_ = -1;
};

class OStream : public Ios {
 public:
  OStream() = default;
  explicit OStream(FileBase* device);
  ~OStream() override;

  // Flushes, then attaches.
  void attach(FileBase* device, bool attach) override;

  bool put(char byte);
  // A count of 0 writes the NUL-terminated text; sets the end bit when
  // fewer bytes than asked are taken.
  std::uint32_t write(const void* data, std::uint32_t count);
  bool flush() override { return overflow(); }
  // Writes the buffered bytes; what the device did not take moves to the front.
  virtual bool overflow();
  std::int64_t tellWrite();
  // -1 unless the flush emptied the buffer and the device is positionable.
  std::int64_t seekWrite(std::int64_t offset, int origin);

  std::size_t bufferedBytes() const { return put_; }

 private:
  std::size_t put_ = 0;  // bytes in the buffer, from its start
};

// The stream's device is detached (flushed) and the given device is copied,
// from its start, to it; returns that device, or the given one without one.
FileBase& operator<<(OStream& stream, FileBase& device);
// The stream's device is detached and its rest copied to the given device.
FileBase& operator>>(IStream& stream, FileBase& device);

}  // namespace BVC
