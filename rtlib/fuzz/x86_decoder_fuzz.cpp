// Fuzz target of the IA-32 decoder and the code relocator: the bytes are
// placed in low memory (with rets behind them) and relocated as a routine,
// laid out twice and copied. Inputs of even length are first decoded one
// instruction after another from their start, those of odd length are
// listed after the layout: each costs as much as the relocation, so each
// input gets one of them. Nothing may fault, read outside what it may read,
// or hang.
#include <bvc/buffer.h>
#include <bvc/exceptions.h>
#include <bvc/text_streams.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/code_relocator.h"
#include "image/low_memory.h"

namespace {

constexpr std::uint32_t kCodeBytes = 0x4000;

vemrel::LowMemoryBlock& codeBlock() {
  static vemrel::LowMemoryBlock block(kCodeBytes);
  return block;
}

void decodeAll(const std::uint8_t* data, std::uint32_t size) {
  for (std::uint32_t at = 0; at < size;) {
    vemrel::X86BinCmd cmd;
    const std::uint32_t length = vemrel::decodeInstruction(data + at, size - at, cmd);
    if (length > vemrel::kMaxInstructionBytes || length > size - at) __builtin_trap();
    at += length != 0 ? length : 1;
  }
}

void relocate(const std::uint8_t* data, std::uint32_t size, bool listed) {
  vemrel::LowMemoryBlock& block = codeBlock();
  if (block.empty()) return;
  std::memset(block.data(), 0xC3, kCodeBytes);
  std::memcpy(block.data(), data, size);
  // A kernel-callable function at the block's last byte, for calls that land there.
  vemrel::CodeRelocator relocator({{"BV_getClock", block.address() + kCodeBytes - 1, 0x80011000}});
  if (!relocator.relocate(block.address())) return;
  relocator.layout(0x1000000, true);
  relocator.layout(0x80400000, false);
  std::vector<std::uint8_t> copy(relocator.size());
  relocator.copyTo(copy.data());
  if (!listed) return;
  BVC::Buffer listing;
  BVC::OTxtStream stream(&listing);
  try {
    relocator.writeListing(stream);
  } catch (const BVC::XError&) {
    // a block cut short by an unknown opcode
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kCodeBytes / 2) return 0;
  if (size % 2 == 0) decodeAll(data, static_cast<std::uint32_t>(size));
  relocate(data, static_cast<std::uint32_t>(size), size % 2 == 1);
  return 0;
}
