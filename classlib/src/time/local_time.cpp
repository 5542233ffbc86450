// Reading the clock and the local zone's offset from the C library.
#include "time/local_time.h"

#include <ctime>

namespace BVC::detail {

std::int64_t utcNowFileTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return kUnixEpochFileTime + static_cast<std::int64_t>(now.tv_sec) * kFileTimeUnitsPerSecond + now.tv_nsec / 100;
}

std::int64_t localOffsetSecondsAt(std::int64_t utc_file_time) {
  std::int64_t units = utc_file_time - kUnixEpochFileTime;
  std::int64_t seconds = units / kFileTimeUnitsPerSecond;
  if (units % kFileTimeUnitsPerSecond < 0) --seconds;  // floor for instants before 1970
  const auto unix_seconds = static_cast<time_t>(seconds);
  tm local{};
  if (localtime_r(&unix_seconds, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

}  // namespace BVC::detail
