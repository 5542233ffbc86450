// The watchdog of a sub-step machine's waits for the controller: a sub-step
// that stays current for longer than a limit has waited too long for its reply.
// Every sub-step machine keeps one: the command chains, the job states, the
// macros and the machine modes.
#pragma once

#include <cstdint>

class TStepWatchdog {
 public:
  // A limit of 0 (or below) arms the watchdog for subStep, and so does a
  // sub-step other than the one it watches. Otherwise true once subStep has
  // been watched for longer than limit_ms (strictly); the watchdog then arms
  // itself anew, so a sub-step that stays fires again only a limit later.
  bool Expired(int32_t subStep, int32_t limit_ms);
  // Watches nothing: the next call arms it.
  void Reset();

 private:
  static constexpr int32_t kNothingWatched = -1;
  int32_t watched_ = kNothingWatched;
  int32_t since_ms_ = 0;
  uint32_t restarts_ = 0;  // RestartStepWatchdogs calls seen when armed
};

// Every watchdog counts its wait afresh from its next call: the time before
// did not pass for the link (a modal box held the tick, see SystemTick).
void RestartStepWatchdogs();
