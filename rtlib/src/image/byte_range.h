// A range of bytes read (and written) only at offsets checked against its
// size: the raw file of an image and the loaded image, whose offsets come
// from the image itself and may be damaged.
#pragma once

#include <cstdint>
#include <cstring>

namespace vemrel {

class ByteRange {
 public:
  ByteRange() = default;
  ByteRange(std::uint8_t* bytes, std::uint32_t size) : bytes_(bytes), size_(size) {}

  std::uint32_t size() const { return size_; }
  std::uint8_t* at(std::uint32_t offset) const { return bytes_ + offset; }
  // True when `count` bytes from `offset` lie inside the range.
  bool has(std::uint64_t offset, std::uint64_t count) const { return offset <= size_ && count <= size_ - offset; }

  bool read16(std::uint64_t offset, std::uint16_t& value) const { return copyOut(offset, &value, 2); }
  bool read32(std::uint64_t offset, std::uint32_t& value) const { return copyOut(offset, &value, 4); }
  bool write32(std::uint64_t offset, std::uint32_t value) const {
    if (!has(offset, 4)) return false;
    std::memcpy(bytes_ + offset, &value, 4);
    return true;
  }
  // The NUL-terminated text at `offset`; null when its NUL is not inside the range.
  const char* text(std::uint64_t offset) const {
    if (!has(offset, 1)) return nullptr;
    const void* nul = std::memchr(bytes_ + offset, 0, size_ - offset);
    return nul != nullptr ? reinterpret_cast<const char*>(bytes_ + offset) : nullptr;
  }

 private:
  bool copyOut(std::uint64_t offset, void* value, std::uint32_t count) const {
    if (!has(offset, count)) return false;
    std::memcpy(value, bytes_ + offset, count);
    return true;
  }

  std::uint8_t* bytes_ = nullptr;
  std::uint32_t size_ = 0;
};

}  // namespace vemrel
