// Memory below 4 GiB for 32-bit code and data: what a 32-bit image, its
// variables and the library's stand-in routines need so that their 32-bit
// addresses are real addresses of this process. The one place of the driver
// library that knows it runs in a 64-bit process.
#pragma once

#include <cstdint>

namespace vemrel {

// The range blocks are taken from: above the first megabyte, which 32-bit
// code treats as no address, and below the addresses the relocator takes
// for the system's own code.
inline constexpr std::uint32_t kLowMemoryFloor = 0x00100000;
inline constexpr std::uint32_t kLowMemoryCeiling = 0x76000000;

// A zero-filled, readable and writable block in that range, released with
// the object. Empty (address 0) when no room was found.
class LowMemoryBlock {
 public:
  LowMemoryBlock() = default;
  // At `preferred` (a page-aligned address inside the range) when that is
  // free, else at the lowest free place from 0x20000000 up.
  explicit LowMemoryBlock(std::uint32_t size, std::uint32_t preferred = 0);
  ~LowMemoryBlock();
  LowMemoryBlock(LowMemoryBlock&& other) noexcept;
  LowMemoryBlock& operator=(LowMemoryBlock&& other) noexcept;
  LowMemoryBlock(const LowMemoryBlock&) = delete;
  LowMemoryBlock& operator=(const LowMemoryBlock&) = delete;

  std::uint32_t address() const { return address_; }
  std::uint32_t size() const { return size_; }
  std::uint8_t* data() const;
  bool empty() const { return address_ == 0; }

 private:
  void release();

  std::uint32_t address_ = 0;
  std::uint32_t size_ = 0;
};

// The host pointer of a 32-bit address of this process.
inline std::uint8_t* pointerOf(std::uint32_t address) {
  return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(address));
}

}  // namespace vemrel
