// The sub-step watchdog.
#include "core/base/step_watchdog.h"

#include "core/base/ms_clock.h"

namespace {

// One shared counter stands for a restart of every watchdog: each compares it with its own copy at
// its next Expired call, so no list of watchdogs is kept.
uint32_t gWatchdogRestarts = 0;

}  // namespace

void RestartStepWatchdogs() { ++gWatchdogRestarts; }

bool TStepWatchdog::Expired(int32_t subStep, int32_t limit_ms) {
  if (restarts_ != gWatchdogRestarts) {
    restarts_ = gWatchdogRestarts;
    since_ms_ = gMsClock;
  }
  // With a limit of 500, a wait of 500 ms is still in time and 501 ms fires.
  if (limit_ms > 0 && subStep == watched_ && MsSince(since_ms_) > limit_ms) {
    since_ms_ = gMsClock;
    return true;
  }
  if (limit_ms <= 0 || subStep != watched_) {
    watched_ = subStep;
    since_ms_ = gMsClock;
  }
  return false;
}

void TStepWatchdog::Reset() {
  watched_ = kNothingWatched;
  since_ms_ = 0;
}
