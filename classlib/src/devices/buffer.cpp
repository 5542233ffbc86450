// Buffer: reading, writing, positioning and growing a device in one block.
#include <bvc/buffer.h>
#include <bvc/string.h>
#include <bvc/text_functions.h>

#include <algorithm>
#include <cstring>

namespace BVC {
namespace {

// Serves one memory block as a device with separate read and write positions. Reading ends at the
// fill level, while writing raises that level and enlarges the block when kGrowable is set. The
// code keeps read_ <= fill_ <= capacity_ and write_ <= capacity_, which the unsigned subtractions
// in read() and write() depend on. kOwnsBlock decides whether the destructor frees the block.
constexpr std::uint32_t kAlwaysFlags = FileBase::kOpen | FileBase::kReadable | FileBase::kWritable |
                                       FileBase::kPositionable;

}  // namespace

Buffer::Buffer() : FileBase(kAlwaysFlags | kOwnsBlock | kGrowable), capacity_(kMinimumBlockBytes) {
  block_ = new char[capacity_]();
}

// A step of 0 makes a block of exactly the given size that never grows; any other step raises the
// size to at least kMinimumBlockBytes.
Buffer::Buffer(std::uint32_t size, std::uint32_t step)
    : FileBase(kAlwaysFlags | kOwnsBlock | (step != 0 ? kGrowable : 0)),
      capacity_(step != 0 ? std::max(size, kMinimumBlockBytes) : size),
      growth_step_(step) {
  block_ = new char[capacity_];
}

// The copy has a block of its own but is not growable, even when the source is.
Buffer::Buffer(const Buffer& other)
    : FileBase(kAlwaysFlags | kOwnsBlock), capacity_(other.capacity_), fill_(other.fill_) {
  block_ = new char[capacity_];
  std::memcpy(block_, other.block_, capacity_);
}

Buffer::Buffer(const String& text)
    : FileBase(kAlwaysFlags | kOwnsBlock), capacity_(text.length()), fill_(text.length()) {
  block_ = new char[capacity_];
  std::memcpy(block_, text.text(), capacity_);
}

// The caller keeps ownership of the memory. A negative length measures it as NUL-terminated text,
// and a negative fill counts the whole block as filled.
Buffer::Buffer(char* memory, std::int32_t length, std::int32_t fill) : FileBase(kAlwaysFlags), block_(memory) {
  capacity_ = length < 0 ? static_cast<std::uint32_t>(strLength(memory)) : static_cast<std::uint32_t>(length);
  // A fill level past the block would let reads run beyond the caller's memory.
  fill_ = fill < 0 ? capacity_ : std::min(static_cast<std::uint32_t>(fill), capacity_);
}

// The mode is ORed straight into the flags, so it must itself carry kOwnsBlock for a copied block
// to be freed.
Buffer::Buffer(void* memory, std::uint32_t size, Mode mode)
    : FileBase(kAlwaysFlags | static_cast<std::uint32_t>(mode)), capacity_(size), fill_(size) {
  if (mode != kUseInPlace) {
    block_ = new char[size];
    if (size > 0) std::memcpy(block_, memory, size);
  } else {
    block_ = static_cast<char*>(memory);
  }
}

Buffer::~Buffer() {
  detachStreams();  // while the block is still there for a flush
  if ((flags() & kOwnsBlock) != 0) delete[] block_;
}

std::int64_t Buffer::seek(std::int64_t offset, int origin) {
  std::int64_t position = offset;
  // An offset of 0 from the current position rewinds to the start; FileBase::copyFrom() uses this
  // to copy a source from its beginning.
  if (origin == kFromCurrent) position = offset == 0 ? 0 : read_ + offset;
  if (origin == kFromEnd) position = fill_ + offset;
  // Targets outside the data are clamped: with a fill level of 10, seek(15, kFromStart) gives 10
  // and seek(-20, kFromEnd) gives 0.
  read_ = static_cast<std::uint32_t>(std::clamp<std::int64_t>(position, 0, fill_));
  return read_;
}

std::int64_t Buffer::seekWrite(std::int64_t offset, int origin) {
  std::int64_t position = offset;
  if (origin == kFromCurrent) position = offset == 0 ? 0 : write_ + offset;
  if (origin == kFromEnd) position = fill_ + offset;
  if (position < 0 || position > UINT32_MAX) return write_;
  // The target must lie inside the block, so position 64 in a block of 64 asks for 1 more byte. If
  // the block cannot grow, the old position stays.
  if (position >= capacity_ && !grow(static_cast<std::uint32_t>(position - capacity_ + 1))) return write_;
  write_ = static_cast<std::uint32_t>(position);
  return write_;
}

std::uint32_t Buffer::read(void* buffer, std::uint32_t count) {
  const std::uint32_t taken = std::min(count, fill_ - read_);
  if (taken > 0) std::memcpy(buffer, block_ + read_, taken);
  read_ += taken;
  return taken;
}

std::uint32_t Buffer::write(const void* buffer, std::uint32_t count) {
  // The result of grow() is not needed, since the next line limits the count to the room there is.
  // With capacity 16, position 12 and 10 bytes to write, 6 are missing; a fixed block takes 4 and
  // returns 4.
  if (capacity_ - write_ < count) grow(count - (capacity_ - write_));
  const std::uint32_t written = std::min(count, capacity_ - write_);
  if (written > 0) std::memcpy(block_ + write_, buffer, written);
  write_ += written;
  fill_ = std::max(fill_, write_);
  return written;
}

// Frees the old block, so it may only run on one this Buffer owns, and pointers into the old block
// end here.
void Buffer::replaceBlock(std::uint32_t capacity) {
  char* block = new char[capacity];
  std::memcpy(block, block_, std::min(capacity, capacity_));
  delete[] block_;
  block_ = block;
  capacity_ = capacity;
}

bool Buffer::grow(std::uint32_t needed) {
  if ((flags() & kGrowable) == 0 || needed == 0) return false;
  // Growing by at least the step saves reallocations on small writes: 10 bytes needed with a step
  // of 256 add 256.
  const std::uint32_t increase = std::max(needed, growth_step_);
  if (increase > UINT32_MAX - capacity_) return false;
  replaceBlock(capacity_ + increase);
  return true;
}

// Enlarges to exactly the given size, without the growth step, and never shrinks.
bool Buffer::reserve(std::uint32_t size) {
  if (capacity_ >= size) return true;
  if ((flags() & kGrowable) == 0) return false;
  replaceBlock(size);
  return true;
}

void Buffer::clear() {
  read_ = write_ = fill_ = 0;
  if (capacity_ > 0) std::memset(block_, 0, capacity_);
}

// The text ends at its NUL, or at the end of the block when it has none.
String::String(const Buffer& buffer)
    : String(buffer.data(), static_cast<std::int32_t>(strLengthN(buffer.data(), buffer.capacity()))) {}

}  // namespace BVC
