// The text block behind String: exact growth, recounting and hashing.
#include <bvc/string_buf.h>
#include <bvc/text_functions.h>

#include <algorithm>
#include <cstring>

namespace BVC {

// Manages a NUL-terminated character block with its length, capacity and cached hash. The block
// has one byte more than capacity_, and length_ stays within the capacity, so the terminator
// always has a place. Methods that change the text set hash_ to 0, which means not computed, and
// hash fills it in on demand. may_hold_nul_ records that the length may span NULs, in which case
// it cannot be trusted to match what strlen finds.
std::uint32_t bytesHash(const void* bytes, std::size_t length) {
  if (bytes == nullptr || length == 0) return 0;
  std::uint32_t h = 0;
  for (const auto* byte = static_cast<const unsigned char*>(bytes); length > 0; ++byte, --length) {
    h = (h << 4) + *byte;
    // The top four bits are folded into bits 4 to 7 and cleared, so the next shift loses nothing.
    // For "ab" h goes from 0x61 to 0x610 + 0x62 = 0x672.
    const std::uint32_t g = h & 0xF0000000u;
    if (g != 0) h = (h ^ (g >> 24)) & ~g;
  }
  // 0 is kept for "no hash", so a text that sums to 0 gets 1.
  return h != 0 ? h : 1;
}

std::uint32_t textHash(const char* text) { return text != nullptr ? bytesHash(text, std::strlen(text)) : 0; }

// Does not free the old block; callers save or delete it themselves.
void StringBuf::allocate(std::uint32_t capacity) {
  text_ = new char[static_cast<std::size_t>(capacity) + 1];
  capacity_ = capacity;
}

StringBuf::StringBuf() {
  allocate(0);
  text_[0] = '\0';
}

StringBuf::StringBuf(const char* text, std::int32_t count) {
  if (text == nullptr) count = 0;
  const std::size_t wanted = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
  // The capacity follows the requested count, even if the text turns out shorter.
  allocate(static_cast<std::uint32_t>(wanted));
  length_ = static_cast<std::uint32_t>(strLengthN(text, wanted));
  if (length_ > 0) std::memcpy(text_, text, length_);
  text_[length_] = '\0';
}

// Copies the whole length, not only up to the first NUL: a String grown with
// setLength may hold NULs inside its length, and the copy must still keep
// length <= capacity.
StringBuf::StringBuf(const StringBuf& other, std::uint32_t min_capacity)
    : Counted(), length_(other.length_), hash_(other.hash_), may_hold_nul_(other.may_hold_nul_) {
  // Sized by the other's length, not its capacity, so spare room is not copied along.
  allocate(std::max(min_capacity, other.length_));
  std::memcpy(text_, other.text_, static_cast<std::size_t>(length_) + 1);
}

StringBuf::~StringBuf() { delete[] text_; }

void StringBuf::reserve(std::uint32_t capacity) {
  if (capacity <= capacity_) return;
  char* old = text_;
  // text_ changes only once new has succeeded, so an exception leaves the old block in place.
  allocate(capacity);
  std::memcpy(text_, old, static_cast<std::size_t>(length_) + 1);
  delete[] old;
}

void StringBuf::setLength(std::int32_t count, char fill) {
  hash_ = 0;
  // A negative count measures the text again up to its first NUL, for callers that wrote into the
  // block directly.
  if (count < 0) {
    length_ = static_cast<std::uint32_t>(std::strlen(text_));
    may_hold_nul_ = false;
    return;
  }
  const auto length = static_cast<std::uint32_t>(count);
  reserve(length);
  // Only growth fills bytes: "abc" set to 5 gets two fill characters. A shorter length just moves
  // the terminator and keeps the capacity.
  if (length > length_) {
    std::memset(text_ + length_, fill, length - length_);
    if (fill == '\0') may_hold_nul_ = true;
  }
  length_ = length;
  text_[length_] = '\0';
}

void StringBuf::shrink() {
  // Measuring first means that anything behind an inner NUL is dropped.
  setLength(-1);
  if (capacity_ == length_) return;
  char* old = text_;
  allocate(length_);
  std::memcpy(text_, old, static_cast<std::size_t>(length_) + 1);
  delete[] old;
}

void StringBuf::clear() {
  length_ = 0;
  may_hold_nul_ = false;
  text_[0] = '\0';
  hash_ = 0;
}

std::uint32_t StringBuf::hash() {
  // Hashes up to the first NUL. An empty text yields 0 and is simply computed again on each call.
  if (hash_ == 0) hash_ = textHash(text_);
  return hash_;
}

void StringBuf::assignText(const char* text, std::int32_t count) {
  if (text == nullptr) count = 0;
  const std::size_t wanted = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
  const auto length = static_cast<std::uint32_t>(strLengthN(text, wanted));
  // A text within this block ends at its terminator at the latest, so it fits the capacity and is
  // not freed here before the copy.
  if (length > capacity_) {
    delete[] text_;
    allocate(length);
  }
  if (length > 0) std::memmove(text_, text, length);  // the text may lie inside this block
  length_ = length;
  may_hold_nul_ = false;
  text_[length_] = '\0';
  hash_ = 0;
}

void StringBuf::assign(const StringBuf& other) {
  if (&other == this) return;
  if (other.length_ > capacity_) {
    delete[] text_;
    allocate(other.length_);
  }
  std::memcpy(text_, other.text_, static_cast<std::size_t>(other.length_) + 1);
  length_ = other.length_;
  may_hold_nul_ = other.may_hold_nul_;
  hash_ = 0;
}

void StringBuf::assignChar(char c) {
  if (capacity_ < 1) {
    delete[] text_;
    allocate(1);
  }
  text_[0] = c;
  text_[1] = '\0';
  // A NUL character makes an empty text.
  length_ = c != '\0' ? 1 : 0;
  may_hold_nul_ = false;
  hash_ = 0;
}

void StringBuf::appendBytes(const char* bytes, std::uint32_t count) {
  // Growing frees the old block, so bytes must not point into it; String::appendText copies such a
  // text first.
  reserve(length_ + count);
  if (count > 0) std::memcpy(text_ + length_, bytes, count);
  text_[length_ + count] = '\0';
  hash_ = 0;
  if (may_hold_nul_) {
    setLength(-1);
  } else {
    length_ += count;
  }
}

}  // namespace BVC
