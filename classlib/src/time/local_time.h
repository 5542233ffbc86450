// The clock and the local time zone, in file-time units (100 ns since 1601).
#pragma once

#include <cstdint>

namespace BVC::detail {

inline constexpr std::int64_t kFileTimeUnitsPerSecond = 10000000;
inline constexpr std::int64_t kFileTimeUnitsPerMs = 10000;
inline constexpr std::int64_t kMsPerDay = 86400000;
// 1 January 1970 in file-time units.
inline constexpr std::int64_t kUnixEpochFileTime = 116444736000000000;

std::int64_t utcNowFileTime();
// Seconds the local zone is ahead of UTC at that UTC instant (file-time units).
std::int64_t localOffsetSecondsAt(std::int64_t utc_file_time);

}  // namespace BVC::detail
