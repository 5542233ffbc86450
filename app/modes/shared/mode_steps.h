// The sub-step machinery every machine mode shares: the mode's own sub-step
// variable with its watchdog and time mark, and the sending and waiting
// conventions. *Clear and send* re-arms the watchdog, clears gReplyArrived and
// sends the line; *on a reply* waits for gReplyArrived while the watchdog runs
// with parameter TOP. A wait without a time-out just reads the flag.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/base/step_watchdog.h"
#include "core/link/hood_gate.h"
#include "core/link/motion_stop.h"

// The sub-steps in which a mode is known to stand, as ranges: it has sent no
// motion yet, it saw the end of the last one, or it only simulates offline.
// Every other sub-step counts as moving: a stop sent to a standing
// controller costs nothing, a stop not sent to a moving one is the hazard.
struct TSubStepRange {
  int32_t first;
  int32_t last;
};
using TStandingSubSteps = std::span<const TSubStepRange>;

class TModeSteps {
 public:
  // subStep: the mode's sub-step variable; timeoutSubStep: where the
  // watchdog sends a wait that took too long; standing: the mode's short
  // list of sub-steps that stand (none: every sub-step may move); stop: the
  // lines that stop its motion.
  TModeSteps(int32_t& subStep, int32_t timeoutSubStep, TStandingSubSteps standing = {},
             TMotionStopLines stop = TMotionStopLines::Halt)
      : subStep_(subStep), timeoutSubStep_(timeoutSubStep), standing_(standing), stop_(stop) {}

  int32_t Current() const { return subStep_; }
  void GoTo(int32_t subStep) { subStep_ = subStep; }

  // The mode's watchdog: 0 re-arms it for the current sub-step. Above 0, a
  // sub-step unchanged for longer than limit_ms (strictly) takes the link
  // offline with error 100 through ReportLinkBroken (core/link/link_loss.h),
  // which stops first whatever may move, and goes to the time-out sub-step;
  // true then.
  bool Watchdog(int32_t limit_ms);
  // False when the protective hood held the line back (SendCommand): error 12
  // shows and the mode stops as on the hood's opening before its next step
  // (the dispatcher's hood stop, latched here); a step that would wait for
  // the reply must not. A line the port failed to take counts as sent: its
  // silence runs into the watchdog. sentAs names the operator's slow moves
  // the hood lets through (SendCommand).
  bool ClearAndSend(const char* line, TMotion sentAs = TMotion::Any);
  bool ClearAndSend(const std::string& line, TMotion sentAs = TMotion::Any) { return ClearAndSend(line.c_str(), sentAs); }
  // True once a reply arrived; until then the watchdog runs with TOP.
  bool AwaitReply();
  // The same for an "@P" position report.
  bool AwaitPosition();
  // The same, with the controller's refusal of the query (ReplyRefused,
  // core/link/reply_parser.h) as an answer of its own: the watchdog does
  // not take a link offline that answers.
  enum class TPositionReply { Waiting, Arrived, Refused };
  TPositionReply AwaitPositionOrRefusal();
  // The same for a position that is only shown while a motion runs, by a
  // mode that starts nothing after it on its own (the joystick's speed jog
  // needs the stick moved again): a controller error in its place (the
  // query refused) ends the wait too, and the position shown stays. The
  // controller answered, so the reply time-out must not take a standing
  // link offline; the mode shows the error after the step (a box that holds
  // the tick stops the motion first). A mode whose next step after the wait
  // is a further move (the manual jog's long move) tells the refusal apart
  // (AwaitPositionOrRefusal) and starts nothing after it; one whose next
  // step is a result (a probe's surface, a point move's next line) waits
  // with AwaitPosition.
  bool AwaitShownPosition();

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

  // Whether a motion may run in the current sub-step: it is not on the
  // standing list.
  bool MayMove() const;
  // The best-effort stop when a motion may run in the current sub-step: the
  // stop operations' while the link counts as offline. True when it went out.
  bool StopIfMoving();

 private:
  int32_t& subStep_;
  int32_t timeoutSubStep_;
  TStandingSubSteps standing_;
  TMotionStopLines stop_;
  TStepWatchdog watchdog_;
  int32_t mark_ms_ = 0;
};
