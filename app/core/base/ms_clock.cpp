// Storage of the program's millisecond clock.
#include "core/base/ms_clock.h"

int32_t gMsClock = 0;
int32_t gMsPerTick = 5;

void ResetMsClock() {
  gMsClock = 0;
  gMsPerTick = 5;
}
