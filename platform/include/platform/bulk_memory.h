// Whole pages of memory taken from the system, zero-filled, optionally at an
// address of the caller's choosing (what VirtualAlloc and VirtualFree do).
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

}  // namespace platform
