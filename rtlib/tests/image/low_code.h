// Machine code of a test in memory below 4 GiB, where its 32-bit addresses
// are real, and the preparation steps the kernel-execution code runs on a
// relocator.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "image/code_relocator.h"
#include "image/low_memory.h"

namespace vemrel::test {

// Kernel-side address of the clock routine that relocated calls are bound to.
inline constexpr std::uint32_t kKernelGetClock = 0x80011000;

class LowCode {
 public:
  // Filled with rets: decoding that runs past a test's code (behind a jump,
  // which does not end a routine) stops at once.
  explicit LowCode(std::uint32_t size = 0x10000) : block_(size) { std::memset(block_.data(), 0xC3, size); }

  std::uint32_t address(std::uint32_t offset = 0) const { return block_.address() + offset; }
  std::uint8_t* at(std::uint32_t offset) const { return block_.data() + offset; }
  // Puts the bytes at offset; returns the offset behind them.
  std::uint32_t put(std::uint32_t offset, std::initializer_list<std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) block_.data()[offset++] = byte;
    return offset;
  }
  std::uint32_t putWord(std::uint32_t offset, std::uint32_t value) {
    std::memcpy(at(offset), &value, 4);
    return offset + 4;
  }
  // A 0xE8 call or 0xE9 jump at offset to an absolute address.
  std::uint32_t putRelative(std::uint32_t offset, std::uint8_t opcode, std::uint32_t target) {
    put(offset, {opcode});
    return putWord(offset + 1, target - (address(offset) + 5));
  }

 private:
  LowMemoryBlock block_;
};

// The provisional base of the first layout and a kernel block's address.
inline constexpr std::uint32_t kProvisionalBase = 0x1000000;
inline constexpr std::uint32_t kKernelBlock = 0x80400000;

// Both layouts and the copy into a page-rounded block that starts filled with nops.
inline std::vector<std::uint8_t> layOutAndCopy(CodeRelocator& relocator, std::uint32_t base = kKernelBlock) {
  relocator.layout(kProvisionalBase, true);
  relocator.layout(base, false);
  const std::uint32_t pages = (relocator.size() + 4095) / 4096;
  std::vector<std::uint8_t> block(pages * 4096u, 0);
  std::memset(block.data(), 0x90, relocator.size());
  relocator.copyTo(block.data());
  return block;
}

inline std::uint32_t wordAt(const std::vector<std::uint8_t>& bytes, std::uint32_t offset) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

}  // namespace vemrel::test
