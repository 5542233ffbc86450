// The system tick and the clock calibration.
#include "core/program/system_tick.h"

#include <cstdio>

#include "core/base/ms_clock.h"
#include "core/base/protocol_trace.h"
#include "core/link/link_loss.h"
#include "core/link/reply_parser.h"
#include "core/program/dispatcher.h"

int32_t gTickBusy = 0;

namespace {

// A tick came while a modal box held the tick at work.
bool gTickHeld = false;
// A held tick is at work: a box raised inside its watch holds it in turn.
bool gWatchingUnderBox = false;

}  // namespace

void SystemTick() {
  AdvanceMsClock(gMsPerTick);
  if (gTickBusy != 0) {
    // A modal box holds the tick: nothing steps a state until it closes, so
    // a motion that may run is stopped at the first tick it holds; the hood
    // and the link's keep-alive stay watched on every one. A box raised by
    // that watch itself (a failed read, the link's stop) only lets time go by.
    if (gWatchingUnderBox) return;
    gWatchingUnderBox = true;
    if (!gTickHeld) StopUnderHeldTick();
    gTickHeld = true;
    WatchUnderHeldTick();
    gWatchingUnderBox = false;
    return;
  }
  ++gTickBusy;
  PollController();
  RunStateStep();
  --gTickBusy;
  // While the box was open no state waited for its replies: that time is no
  // silence for the reply watchdogs (they would take the link offline at
  // once); the keep-alive counts afresh with them.
  if (gTickHeld) {
    gTickHeld = false;
    RestartLinkSilence();
  }
}

int32_t CalibratedMsPerTick(int32_t interval_ms, uint32_t realTime_ms, uint32_t counted_ms) {
  if (counted_ms == 0) return interval_ms;
  const uint64_t calibrated = static_cast<uint64_t>(static_cast<uint32_t>(interval_ms)) * realTime_ms / counted_ms;
  return calibrated < static_cast<uint64_t>(interval_ms) ? interval_ms : static_cast<int32_t>(calibrated);
}

bool TClockCalibration::OnTimer(int32_t tickInterval_ms, int32_t period_ms) {
  const int32_t call = calls_++;
  if (call == 0) {
    startClock_ = gMsClock;
    return false;
  }
  if (call != kPeriodsMeasured) return call > kPeriodsMeasured;

  const auto counted = static_cast<uint32_t>(MsSince(startClock_));
  const auto realTime = static_cast<uint32_t>(period_ms) * kPeriodsMeasured;
  gMsPerTick = CalibratedMsPerTick(tickInterval_ms, realTime, counted);
  char note[80];
  std::snprintf(note, sizeof note, "Timer calibrated, interval %d (%d)", gMsPerTick, tickInterval_ms);
  ProtocolNote(note);
  return true;
}

void ResetSystemTick() {
  gTickBusy = 0;
  gTickHeld = false;
  gWatchingUnderBox = false;
}
