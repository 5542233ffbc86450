// Reading this process's memory by 32-bit address: the code being relocated,
// the slots it calls through and the variables it uses. An address that is
// not readable ends the read instead of the process.
#pragma once

#include <cstdint>

namespace vemrel {

// Copies up to `count` bytes from `address` to `out`; returns how many could
// be read (the bytes before the first unreadable one). Nothing beyond
// address 0xFFFFFFFF is read.
std::uint32_t readProcessMemory(std::uint32_t address, void* out, std::uint32_t count);

// The 32-bit word at `address`; false when it cannot be read.
bool readProcessWord(std::uint32_t address, std::uint32_t& value);

}  // namespace vemrel
