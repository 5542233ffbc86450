// The system's timer resolution as Windows programs raise it while they
// need fine timers (timeBeginPeriod/timeEndPeriod, ZwSetTimerResolution),
// replaceable so tests can see the begin and end calls.
#pragma once

#include <cstdint>

namespace platform {

class TimerResolution {
 public:
  virtual ~TimerResolution() = default;
  // Asks for a resolution of units of 100 ns until the matching End.
  virtual void Begin(uint32_t units) = 0;
  virtual void End(uint32_t units) = 0;
};

// The resolution in use: the host's unless a test installed another. The
// host's timers are fine-grained already, so it changes nothing.
TimerResolution& GetTimerResolution();
// Installs one (not owned); nullptr restores the host's.
void SetTimerResolution(TimerResolution* resolution);

}  // namespace platform
