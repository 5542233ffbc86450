// A time of day as hours, minutes, seconds and milliseconds.
#pragma once

#include <cstdint>

namespace BVC {

struct TimeOfDay {
  std::int32_t hours = 0;
  std::int32_t minutes = 0;
  std::int32_t seconds = 0;
  std::int32_t milliseconds = 0;
};

// Values of a day or more are taken modulo one day first.
TimeOfDay msToTime(std::uint32_t milliseconds);
std::int32_t timeToMs(const TimeOfDay& time);
// The local time, to the hundredth of a second.
TimeOfDay currentTimeOfDay();

}  // namespace BVC
