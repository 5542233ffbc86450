// The program's millisecond clock: advanced by the system-timer tick, read by
// every time-out of the link supervision and the program states.
#pragma once

#include <cstdint>

// Signed 32-bit milliseconds since start. It wraps after about 24.8 days;
// compare stamps only through MsSince.
extern int32_t gMsClock;
// Milliseconds one system-timer tick adds to gMsClock.
extern int32_t gMsPerTick;

// The clock at 0, ticking by the default interval of 5 ms.
void ResetMsClock();

// Milliseconds from stamp to gMsClock, correct across the wrap of the counter.
inline int32_t MsSince(int32_t stamp) {
  return static_cast<int32_t>(static_cast<uint32_t>(gMsClock) - static_cast<uint32_t>(stamp));
}

// gMsClock += ms, wrapping like the 32-bit counter it is.
inline void AdvanceMsClock(int32_t ms) {
  gMsClock = static_cast<int32_t>(static_cast<uint32_t>(gMsClock) + static_cast<uint32_t>(ms));
}
