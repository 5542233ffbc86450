// Times of day in milliseconds and as fields.
#include <bvc/time_of_day.h>

#include "time/local_time.h"

namespace BVC {

// Converts between a millisecond count within a day and its separate fields, and reads the local
// clock in that form. Splitting takes off the largest unit first and passes on the remainder:
// 3723004 gives 1 h, 2 min, 3 s and 4 ms.
TimeOfDay msToTime(std::uint32_t milliseconds) {
  if (milliseconds >= detail::kMsPerDay) milliseconds %= detail::kMsPerDay;
  TimeOfDay time;
  time.hours = static_cast<std::int32_t>(milliseconds / 3600000);
  milliseconds %= 3600000;
  time.minutes = static_cast<std::int32_t>(milliseconds / 60000);
  milliseconds %= 60000;
  time.seconds = static_cast<std::int32_t>(milliseconds / 1000);
  time.milliseconds = static_cast<std::int32_t>(milliseconds % 1000);
  return time;
}

// Fields are summed without a range check; 23:59:59.999 gives 86399999.
std::int32_t timeToMs(const TimeOfDay& time) {
  return time.milliseconds + time.minutes * 60000 + time.hours * 3600000 + time.seconds * 1000;
}

TimeOfDay currentTimeOfDay() {
  const std::int64_t utc = detail::utcNowFileTime();
  const std::int64_t local = utc + detail::localOffsetSecondsAt(utc) * detail::kFileTimeUnitsPerSecond;
  const auto ms = static_cast<std::uint32_t>((local / detail::kFileTimeUnitsPerMs) % detail::kMsPerDay);
  TimeOfDay time = msToTime(ms);
  // Integer division drops the last digit: 987 becomes 980.
  time.milliseconds = time.milliseconds / 10 * 10;  // the run time's clock counts hundredths
  return time;
}

}  // namespace BVC
