// The sub-step machinery every machine mode shares: the mode's own sub-step
// variable with its watchdog and time mark, and the sending and waiting
// conventions. *Clear and send* re-arms the watchdog, clears gReplyArrived and
// sends the line; *on a reply* waits for gReplyArrived while the watchdog runs
// with parameter TOP. A wait without a time-out just reads the flag.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/step_watchdog.h"
#include "core/link/motion_stop.h"

class TModeSteps {
 public:
  // Whether a motion may be running while the mode waits in a sub-step.
  using TMayMove = bool (*)(int32_t subStep);

  // subStep: the mode's sub-step variable; timeoutSubStep: where the
  // watchdog sends a wait that took too long. A mode that moves the machine
  // names the sub-steps in which a motion may run (mayMove) and how to stop
  // it: a wait that times out there leaves that motion, so it is stopped
  // first (StopWhateverMoves, while the port is open).
  TModeSteps(int32_t& subStep, int32_t timeoutSubStep, TMayMove mayMove = nullptr,
             TMotionStopLines stop = TMotionStopLines::Halt)
      : subStep_(subStep), timeoutSubStep_(timeoutSubStep), mayMove_(mayMove), stop_(stop) {}

  int32_t Current() const { return subStep_; }
  void GoTo(int32_t subStep) { subStep_ = subStep; }

  // The mode's watchdog: 0 re-arms it for the current sub-step. Above 0, a
  // sub-step unchanged for longer than limit_ms (strictly) stops a motion
  // that may run (above), raises error 100 ("Verbindung abgebrochen", which
  // takes the link offline) and goes to the time-out sub-step; true then.
  bool Watchdog(int32_t limit_ms);
  void ClearAndSend(const char* line);
  void ClearAndSend(const std::string& line) { ClearAndSend(line.c_str()); }
  // True once a reply arrived; until then the watchdog runs with TOP.
  bool AwaitReply();
  // The same for an "@P" position report.
  bool AwaitPosition();

  // The mode's time mark (gMsClock) and the waits counted from it.
  void MarkTime();
  // The mark as if it had been set ms ago.
  void MarkTimeAgo(int32_t ms);
  bool WaitedLongerThan(int32_t ms) const;
  bool WaitedAtLeast(int32_t ms) const;

  // *Waiting for standstill* over two sub-steps: in pause, 150 ms after the
  // time mark "@X" asks and the wait goes on in reply; a machine still
  // moving is asked again 150 ms later, a reply that does not come runs into
  // the watchdog (TOP). True once the machine stands.
  bool AwaitStandstill(int32_t pause, int32_t reply);

  // Watchdog disarmed, time mark 0.
  void Reset();

  // Whether mayMove says a motion may run in the current sub-step.
  bool MayMove() const { return mayMove_ != nullptr && mayMove_(subStep_); }
  // The best-effort stop when mayMove says a motion may run in the current
  // sub-step: the time-out's, and the stop operations' while the link counts
  // as offline. True when it went out.
  bool StopIfMoving();

 private:
  int32_t& subStep_;
  int32_t timeoutSubStep_;
  TMayMove mayMove_;
  TMotionStopLines stop_;
  TStepWatchdog watchdog_;
  int32_t mark_ms_ = 0;
};
