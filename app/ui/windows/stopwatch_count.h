// The stopwatch's count, kept while its window comes and goes: whether it
// runs and the seconds counted, one a tick of its 1000 ms timer (ticks, not
// wall-clock time).
#pragma once

#include <cstdint>
#include <string>

struct TStopwatchCount {
  bool running = false;
  int32_t seconds = 0;

  void Start() { running = true; }
  void Stop() { running = false; }
  void Reset() {
    running = false;
    seconds = 0;
  }
  // A timer tick: one second more while running.
  void Tick() {
    if (running && seconds < INT32_MAX) ++seconds;
  }
  // The job's commands: 0 reset, 1 start, 2 stop, 3 reset and start.
  void Control(int32_t command);
};

// "%02d:%02d:%02d": hours, minutes, seconds; the hours grow beyond two digits.
std::string StopwatchText(int32_t seconds);
