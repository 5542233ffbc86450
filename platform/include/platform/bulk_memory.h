// Memory taken from the system: whole pages, zero-filled, optionally at an
// address of the caller's choosing (what VirtualAlloc and VirtualFree do),
// and blocks for the program's large tables (the elements of a converted
// job), backed by large pages where the system offers them, so that filling
// millions of entries does not stop at every small page on its first use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr std::size_t kPageBytes = 4096;

enum class PageAccess { kReadOnly, kReadWrite };

// `bytes` rounded up to whole pages. With `at` (page-aligned), exactly there
// or not at all: nothing already there is replaced. Pages are backed only
// when touched. Null on failure, with the last error set
// (kErrorInvalidAddress when `at` is taken or not page-aligned).
void* AllocatePages(std::size_t bytes, PageAccess access, std::uintptr_t at = 0);

// Gives back pages that AllocatePages returned, with the same size.
bool FreePages(void* base, std::size_t bytes);

// True when every byte of [address, address + bytes) lies in pages of this
// process mapped for that access (kReadWrite: writable), as VirtualQuery
// would tell: a copy can be checked whole before it writes its first byte.
// No bytes: true.
bool PagesAllow(std::uintptr_t address, std::size_t bytes, PageAccess access);

// Size and alignment of a block: one large page, 2 MiB.
inline constexpr std::size_t kBulkBlockBytes = std::size_t{2} << 20;

// bytes rounded up to whole blocks, aligned to a block, zero on first use;
// nullptr when memory ran out.
void* AllocateBulkMemory(std::size_t bytes);
// Gives back memory of AllocateBulkMemory; bytes as it was asked for.
void FreeBulkMemory(void* memory, std::size_t bytes);

}  // namespace platform
