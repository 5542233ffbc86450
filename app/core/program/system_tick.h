// The system-timer tick that drives the program, and the one-off calibration
// of the millisecond clock against the time the ticks really took.
#pragma once

#include <cstdint>

// Re-entry counter of the tick: a tick that arrives while an earlier one is
// still inside its work (a message box's loop) only advances the clock.
extern int32_t gTickBusy;

// System-timer intervals: 5 ms, 2 ms when the software controller library is the link.
inline constexpr int32_t kSystemTick_ms = 5;
inline constexpr int32_t kLibrarySystemTick_ms = 2;

// One tick: gMsClock += gMsPerTick, then, unless a tick is already at work,
// poll the controller link and run one step of the current program state.
// The first tick that comes while one is at work (a modal box holds it)
// stops a motion that may run (StopUnderHeldTick, core/link/link_loss.h),
// and every such tick watches the hood and the link's keep-alive
// (WatchUnderHeldTick), unless it comes under a box that watch raised itself;
// when ticks came so, the link's silence is counted afresh from the box's
// end (RestartLinkSilence).
void SystemTick();
// No tick at work.
void ResetSystemTick();

// gMsPerTick from what the clock counted while real time went by: interval ×
// realTime / counted, truncated. A clock that did not move keeps the
// interval, and the result is never below the interval (the timer never
// ticks faster than its interval; a higher count only means the ticks were
// measured against a late end mark).
int32_t CalibratedMsPerTick(int32_t interval_ms, uint32_t realTime_ms, uint32_t counted_ms);

// The calibration timer's handler: called once per calibration period; the
// first call marks the clock, the sixth sets gMsPerTick from what the clock
// counted in the five periods between them and writes the trace note
// "Timer calibrated, interval %d (%d)". True once calibrated: the caller then
// stops the timer.
class TClockCalibration {
 public:
  // The calibration timer's period; one second in the program.
  static constexpr int32_t kDefaultPeriod_ms = 1000;
  static constexpr int32_t kPeriodsMeasured = 5;

  bool OnTimer(int32_t tickInterval_ms, int32_t period_ms = kDefaultPeriod_ms);

 private:
  int32_t calls_ = 0;
  int32_t startClock_ = 0;
};
