// Buffer: a device kept in one memory block, with separate read and write
// positions and a fill level. It owns its block (or uses the caller's
// memory in place) and may grow in steps of at least its growth step.
#pragma once

#include <bvc/file_base.h>

#include <cstdint>

namespace BVC {

class String;

class Buffer : public FileBase {
 public:
  static constexpr std::uint32_t kOwnsBlock = kDeviceSpecific;
  // Least block size of a growable Buffer, and the default growth step.
  static constexpr std::uint32_t kMinimumBlockBytes = 4096;

  // How Buffer(memory, size, mode) takes the memory.
  enum class Mode : std::uint32_t {
    kUseInPlace = 0,                         // the caller's memory, never freed or grown
    kCopyOwned = kOwnsBlock,                 // a copy the Buffer owns
    kCopyGrowable = kOwnsBlock | kGrowable,  // a copy that may grow
  };
  static constexpr Mode kUseInPlace = Mode::kUseInPlace;
  static constexpr Mode kCopyOwned = Mode::kCopyOwned;
  static constexpr Mode kCopyGrowable = Mode::kCopyGrowable;

  Buffer();  // 4096 zeroed bytes, growable
  // A block of size bytes (at least 4096 when step is not 0), not zeroed;
  // step 0 makes a block that never grows.
  Buffer(std::uint32_t size, std::uint32_t step);
  Buffer(const Buffer& other);  // a fixed copy of the other's whole block
  explicit Buffer(const String& text);  // a fixed copy of the text, all of it filled
  // The caller's memory in place; length -1 means up to the NUL, fill -1 means length.
  Buffer(char* memory, std::int32_t length, std::int32_t fill);
  Buffer(void* memory, std::uint32_t size, Mode mode);
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() override;

  std::int64_t tell() override { return read_; }
  std::int64_t tellWrite() override { return write_; }
  // The new read position, clamped to 0..fill level.
  std::int64_t seek(std::int64_t offset, int origin) override;
  // The new write position; it may lie beyond the fill level, and a position
  // at or past the capacity grows the block first (or is ignored).
  std::int64_t seekWrite(std::int64_t offset, int origin) override;
  std::uint32_t read(void* buffer, std::uint32_t count) override;
  // Grows when needed and allowed; otherwise writes only what fits.
  std::uint32_t write(const void* buffer, std::uint32_t count) override;

  // True when the capacity reaches size, growing a growable block to exactly size.
  bool reserve(std::uint32_t size);
  // Positions and fill level back to 0, the whole block zeroed.
  void clear();

  const char* data() const { return block_; }
  char* data() { return block_; }
  std::uint32_t capacity() const { return capacity_; }
  std::uint32_t fillLevel() const { return fill_; }
  std::uint32_t growthStep() const { return growth_step_; }

 private:
  bool grow(std::uint32_t needed);
  void replaceBlock(std::uint32_t capacity);

  char* block_ = nullptr;
  std::uint32_t read_ = 0;
  std::uint32_t write_ = 0;
  std::uint32_t capacity_ = 0;
  std::uint32_t fill_ = 0;
  std::uint32_t growth_step_ = kMinimumBlockBytes;
};

}  // namespace BVC
