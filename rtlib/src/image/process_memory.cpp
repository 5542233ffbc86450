// Guarded reads of the process's memory: a fault comes back to the guard
// with the count of the bytes read before it.
#include "image/process_memory.h"

#include "image/low_memory.h"
#include "platform/processor_exceptions.h"

namespace vemrel {

std::uint32_t readProcessMemory(std::uint32_t address, void* out, std::uint32_t count) {
  const std::uint64_t room = 0x100000000ull - address;
  if (count > room) count = static_cast<std::uint32_t>(room);
  auto* target = static_cast<std::uint8_t*>(out);
  // Written byte by byte, so that a fault leaves the count of what was read.
  volatile std::uint32_t copied = 0;
  (void)platform::RunGuarded([&] {
    const volatile std::uint8_t* source = pointerOf(address);
    while (copied < count) {
      target[copied] = source[copied];
      copied = copied + 1;
    }
  });
  return copied;
}

bool readProcessWord(std::uint32_t address, std::uint32_t& value) {
  std::uint8_t bytes[4];
  if (readProcessMemory(address, bytes, 4) != 4) return false;
  value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
          static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return true;
}

}  // namespace vemrel
