// Memory for the program's large tables (the elements of a converted job):
// whole blocks taken from the system and backed by large pages where the
// system offers them, so that filling millions of entries does not stop at
// every small page on its first use. Stands in for VirtualAlloc with large pages.
#pragma once

#include <cstddef>

namespace platform {

// Size and alignment of a block: one large page, 2 MiB.
inline constexpr std::size_t kBulkBlockBytes = std::size_t{2} << 20;

// bytes rounded up to whole blocks, aligned to a block, zero on first use;
// nullptr when memory ran out.
void* AllocateBulkMemory(std::size_t bytes);
// Gives back memory of AllocateBulkMemory; bytes as it was asked for.
void FreeBulkMemory(void* memory, std::size_t bytes);

}  // namespace platform
