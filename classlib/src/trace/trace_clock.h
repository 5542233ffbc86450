// The time base of the trace records, shared by every thread of the
// process: the clock source the viewer's flags choose and the header bits
// and time stamps that follow from it.
#pragma once

#include <cstdint>

namespace BVC::trace {

// The clock source shifted into the header's bits 8-10.
std::uint32_t headerClockBits();
// A time stamp of the current clock source: the processor's time-stamp
// counter for 2, the performance counter for 1, else 0.
std::uint64_t timeStampNow();
// Takes the source from the clock flags when they differ from the last ones.
void refreshClock(std::uint32_t clock_flags);

}  // namespace BVC::trace
