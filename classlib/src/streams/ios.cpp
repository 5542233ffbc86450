// The stream buffers: refilling and giving back read-ahead (IStream), and
// emptying into the device (OStream).
#include <bvc/ios.h>
#include <bvc/text_functions.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace BVC {
namespace {

// Moves bytes between a FileBase device and the callers through one block per stream. An input
// stream keeps its unread bytes between get_ and end_; peek refills them through underflow, and
// read takes them before going to the device directly. An output stream gathers bytes from the
// start of the block up to put_, and overflow hands them to the device. Attaching or detaching
// first settles the buffer with the old device: unread bytes are given back, pending ones are
// written.
constexpr std::size_t kBlockBytes = Ios::kPutBackRoom + Ios::kBufferBytes;

}  // namespace

// A failed allocation does not throw: the stream becomes kBad with a block size of 0, and the read
// and write methods test bad() before they touch the block.
Ios::Ios() : block_(new (std::nothrow) char[kBlockBytes]), block_size_(kBlockBytes) {
  state_ = block_ != nullptr ? kOwnsBlock : kBad;
  if (block_ == nullptr) block_size_ = 0;
}

Ios::~Ios() = default;

// Only kFail and kBad pass. kEnd is dropped here, so the buffer code sets it in state_ directly.
void Ios::setState(std::uint32_t bits) { state_ |= bits & (kFail | kBad); }

// IStream

IStream::IStream(FileBase* device) { attach(device, true); }
IStream::~IStream() { attach(nullptr, false); }

// Moves the device back over the bytes it delivered but nobody consumed. On a device that cannot
// be positioned the unread bytes stay in the buffer instead.
void IStream::giveBack() {
  const std::size_t unread = unreadBytes();
  if (unread == 0 || !positionable()) return;
  // In text mode dropped CRs make the distance in the file larger than the count in the buffer, so
  // a relative seek would miss. If a refill at position 100 delivered 50 characters and 20 were
  // consumed, the device goes to 100 and delivers 20 again, which leaves it right behind the last
  // consumed one.
  if ((device_->flags() & FileBase::kTextMode) != 0 && fill_position_ >= 0 && get_ >= fill_begin_) {
    // Read the delivered bytes of the last refill again, CRs dropped as before.
    device_->seek(fill_position_, FileBase::kFromStart);
    char discard[FileBase::kCopyPieceBytes];
    for (std::size_t left = get_ - fill_begin_; left > 0;) {
      const std::uint32_t got =
          device_->read(discard, static_cast<std::uint32_t>(std::min(left, sizeof discard)));
      // Without this the loop would never end on a device that delivers nothing.
      if (got == 0) break;
      left -= got;
    }
  } else {
    device_->seek(-static_cast<std::int64_t>(unread), FileBase::kFromCurrent);
  }
  // The device will deliver these bytes again, so the buffered copies must go or they would be
  // read twice.
  get_ = end_;
}

void IStream::attach(FileBase* device, bool attach) {
  if (device_ != nullptr) {
    giveBack();
    FileBase* old = device_;
    // Cleared before the device is told, so a call back into attach would find nothing left to
    // detach.
    device_ = nullptr;
    old->setInputStream(this, false);
  }
  // kBad survives a change of device, because the block is still missing.
  clearState(kFail | kEnd);
  fill_position_ = -1;
  if (attach && device != nullptr) {
    device_ = device;
    device->setInputStream(this, true);
  }
}

// Passes the unread bytes on so that they come before those of the other stream. The device is
// dropped without giveBack or setInputStream, so the destructor later leaves it alone.
void IStream::handOver(IStream& next) {
  next.takeFront(block_.get() + get_, unreadBytes());
  get_ = end_;
  device_ = nullptr;
}

void IStream::takeFront(const char* bytes, std::size_t count) {
  if (count == 0 || bad()) return;
  if (get_ < count) {
    // New room in front of the unread bytes.
    const std::size_t unread = unreadBytes();
    // Room for the new bytes, a fresh put-back area, and at least kBufferBytes behind it, so that
    // later refills do not get smaller.
    const std::size_t size = count + kPutBackRoom + std::max(unread, kBufferBytes);
    std::unique_ptr<char[]> grown(new (std::nothrow) char[size]);
    if (grown == nullptr) {
      setState(kBad);
      return;
    }
    std::memcpy(grown.get() + count + kPutBackRoom, block_.get() + get_, unread);
    block_ = std::move(grown);
    block_size_ = size;
    get_ = count + kPutBackRoom;
    end_ = get_ + unread;
    fill_begin_ = get_;
  }
  // With get_ at 10 and 3 bytes to take, they land at 7 to 9 and get_ becomes 7.
  get_ -= count;
  std::memcpy(block_.get() + get_, bytes, count);
  fill_position_ = -1;  // the buffer no longer holds only the device's bytes
}

bool IStream::underflow() {
  if (bad()) return false;
  // Discards the buffer's contents, so callers come here only once get_ has reached end_. Starting
  // at kPutBackRoom leaves space for putBack without a new block.
  get_ = end_ = fill_begin_ = kPutBackRoom;
  std::uint32_t got = 0;
  if (device_ != nullptr) {
    // Must be taken before the read, since giveBack starts again from this position.
    fill_position_ = positionable() ? device_->tell() : -1;
    got = device_->read(block_.get() + get_, static_cast<std::uint32_t>(block_size_ - get_));
  }
  end_ = get_ + got;
  if (got == 0) {
    state_ |= kEnd;
    return false;
  }
  clearState(kEnd);
  return true;
}

int IStream::peek() {
  if (bad()) return -1;
  if (get_ == end_ && !underflow()) return -1;
  // The cast keeps a byte of 0xFF at 255, apart from the -1 that means no byte.
  return static_cast<unsigned char>(block_[get_]);
}

int IStream::get() {
  const int c = peek();
  if (c != -1) ++get_;
  return c;
}

int IStream::next() {
  skip();
  return peek();
}

void IStream::skip() {
  if (peek() != -1) ++get_;
}

int IStream::getOrZero() {
  const int c = get();
  return c == -1 ? 0 : c;
}

std::uint32_t IStream::read(void* buffer, std::uint32_t count) {
  if (bad() || count == 0) return 0;
  if (get_ == end_ && !underflow()) return 0;
  auto* out = static_cast<char*>(buffer);
  std::uint32_t done = static_cast<std::uint32_t>(std::min<std::size_t>(count, unreadBytes()));
  std::memcpy(out, block_.get() + get_, done);
  get_ += done;
  // With 100 bytes asked and 30 unread, 30 are copied and 70 go from the device straight into the
  // caller's memory. The buffer is empty by then, so the order is kept.
  if (done < count && !atEnd() && device_ != nullptr) done += device_->read(out + done, count - done);
  if (done < count) state_ |= kEnd;
  return done;
}

void IStream::putBack(char byte) { takeFront(&byte, 1); }

std::int64_t IStream::tell() {
  if (bad() || device_ == nullptr) return -1;
  // The device stands behind the read-ahead: at 512 with 112 bytes unread the result is 400.
  return device_->tell() - static_cast<std::int64_t>(unreadBytes());
}

std::int64_t IStream::seek(std::int64_t offset, int origin) {
  if (!positionable()) return 0;
  // Comes first so that an offset from the current position counts from the consumed bytes, not
  // from the end of the read-ahead.
  giveBack();
  get_ = end_ = fill_begin_ = kPutBackRoom;
  fill_position_ = -1;
  return device_->seek(offset, origin);
}

bool IStream::rewind() {
  if (!positionable() || seek(0, FileBase::kFromCurrent) != 0) return false;
  clearState(kFail | kEnd);
  return true;
}

// OStream

OStream::OStream(FileBase* device) { attach(device, true); }
OStream::~OStream() { attach(nullptr, false); }

void OStream::attach(FileBase* device, bool attach) {
  if (device_ != nullptr) {
    // Pending bytes must go out before the switch, or the next overflow would offer them to the
    // new device.
    overflow();
    FileBase* old = device_;
    device_ = nullptr;
    old->setOutputStream(this, false);
  }
  clearState(kFail | kEnd);
  if (attach && device != nullptr) {
    device_ = device;
    device->setOutputStream(this, true);
  }
}

bool OStream::overflow() {
  clearState(kEnd);
  if (put_ == 0) return true;
  const std::uint32_t written =
      device_ != nullptr ? device_->write(block_.get(), static_cast<std::uint32_t>(put_)) : 0;
  if (written >= put_) {
    put_ = 0;
    return true;
  }
  // After a short write the rest moves to the front and stays in order: of 100 bytes with 60
  // written, 40 remain and the result is false.
  std::memmove(block_.get(), block_.get() + written, put_ - written);
  put_ -= written;
  if (put_ == block_size_) state_ |= kEnd;
  return false;
}

bool OStream::put(char byte) {
  if (bad()) return false;
  if (put_ == block_size_) {
    overflow();
    // After a partial write there is room again, so the byte is refused only if the device took
    // nothing.
    if (put_ == block_size_) return false;
  }
  block_[put_++] = byte;
  return true;
}

std::uint32_t OStream::write(const void* data, std::uint32_t count) {
  if (bad()) return 0;
  const auto* bytes = static_cast<const char*>(data);
  // A count of 0 means a NUL-terminated text whose length is measured here.
  if (count == 0) count = static_cast<std::uint32_t>(strLength(bytes));
  if (count == 0) return 0;
  std::uint32_t done = static_cast<std::uint32_t>(std::min<std::size_t>(count, block_size_ - put_));
  std::memcpy(block_.get() + put_, bytes, done);
  put_ += done;
  if (done < count) {
    overflow();
    const std::uint32_t rest = count - done;
    // With a block of 1000 bytes, 900 pending and 300 to write, 100 fill the block, overflow
    // empties it, and the remaining 200 fit. A rest too large for the block goes directly to the
    // device, but only when nothing is pending, or it would overtake older bytes.
    if (put_ + rest <= block_size_) {
      std::memcpy(block_.get() + put_, bytes + done, rest);
      put_ += rest;
      done = count;
    } else if (put_ == 0 && device_ != nullptr) {
      done += device_->write(bytes + done, rest);
    }
  }
  if (done < count) state_ |= kEnd;
  return done;
}

std::int64_t OStream::tellWrite() {
  if (bad() || device_ == nullptr) return -1;
  return device_->tellWrite() + static_cast<std::int64_t>(put_);
}

std::int64_t OStream::seekWrite(std::int64_t offset, int origin) {
  overflow();
  // Bytes still pending belong to the old position, so the seek is refused until all of them are
  // written.
  if (put_ != 0 || !positionable()) return -1;
  return device_->seekWrite(offset, origin);
}

}  // namespace BVC
