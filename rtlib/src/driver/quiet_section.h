// The quiet section: a stretch of one thread of the process during which
// the kernel runs no timer routine (request 390 begins and ends the
// kernel's quiet mode). One per process: a second enter is refused until
// the release.
#pragma once

#include <cstdint>

#include "base/error_codes.h"

namespace vemrel {

class Manager;

inline constexpr std::uint32_t kRequestQuietSection = 390;

// True while the process holds the quiet section.
bool inQuietSection();

// 0x10190000 while the section is held; else the kernel's status of the
// begin (non-zero leaves the section closed). The value goes to the kernel.
ErrorCode enterQuietSection(Manager& rtx, std::uint32_t value);
// 0x100a0000 while no section is held; else the kernel's status of the end
// (the section is closed either way).
ErrorCode releaseQuietSection(Manager& rtx);

}  // namespace vemrel
