// The controller's millisecond time base: milliseconds since midnight of the
// wall clock, so it restarts at 0 every midnight. Every comparison of two
// time-base values goes through time_base_elapsed_ms, which counts across
// midnight.
#pragma once

#include <cstdint>

namespace tvlink {

inline constexpr int32_t kMsPerDay = 86400000;

struct TimeOfDay {
  int32_t hours = 0;
  int32_t minutes = 0;
  int32_t seconds = 0;
  int32_t hundredths = 0;
};

int32_t time_of_day_ms(const TimeOfDay& time);

// Reads the wall clock into the time base. Cycle thread; host thread only
// while no cycle runs.
void time_base_refresh();
int32_t time_base_ms();
void time_base_clear();
// Milliseconds from since_ms to the time base, 0 .. one day - 1.
int32_t time_base_elapsed_ms(int32_t since_ms);
// Host thread: polls the time base until it has advanced by duration_ms (up
// to a day), or until stop answers true.
void time_base_wait_ms(int32_t duration_ms, bool (*stop)() = nullptr);

}  // namespace tvlink
