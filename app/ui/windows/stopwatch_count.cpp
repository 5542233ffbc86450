// The stopwatch's count and its text.
#include "ui/windows/stopwatch_count.h"

#include <cstdio>

// Maps the job's command numbers to the count's methods, ignoring unknown ones, and writes seconds
// as a clock text: 3725 gives 01:02:05.
void TStopwatchCount::Control(int32_t command) {
  switch (command) {
    case 0: Reset(); break;
    case 1: Start(); break;
    case 2: Stop(); break;
    case 3:
      // Reset must come first, as it also clears running.
      Reset();
      Start();
      break;
    default: break;
  }
}

std::string StopwatchText(int32_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
  return text;
}
