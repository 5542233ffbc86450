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

// The two sub-steps of a wait for standstill (AwaitStandstill): the pause
// and the reply, and whether the wait follows the mode's stop (StopSent):
// else it waits for a move to end, which may take its time, and the mode's
// Stop is its way out. Each mode names its waits where it builds its
// sub-step machinery, so that the waits can be walked from there.
struct TStandstillWait {
  int32_t pause;
  int32_t reply;
  bool afterStop = false;
};
using TStandstillWaits = std::span<const TStandstillWait>;

// How a wait for standstill stands.
enum class TStandstill { Waiting, Stands, GivenUp };

class TModeSteps {
 public:
  // subStep: the mode's sub-step variable; timeoutSubStep: where the
  // watchdog sends a wait that took too long; standing: the mode's short
  // list of sub-steps that stand (none: every sub-step may move); stop: the
  // lines that stop its motion.
  // waits: the mode's waits for standstill.
  TModeSteps(int32_t& subStep, int32_t timeoutSubStep, TStandingSubSteps standing = {},
             TMotionStopLines stop = TMotionStopLines::Halt, TStandstillWaits waits = {})
      : subStep_(subStep), timeoutSubStep_(timeoutSubStep), standing_(standing), stop_(stop), waits_(waits) {}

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
  // the reply must not. A line the lost link held back ends the mode before
  // its next step (core/link/offline_gate.h), nothing shown. A line the port failed to take counts as sent: its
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

  // *Waiting for the end of a move*: every wait for a move's end has one.
  // Ended once the move-done event came (with endEvent; a wait for another
  // event, the probe's, asks without it). GivenUp when the controller has
  // shown no motion for longer than TOB since the mode's last move left:
  // neither a position that changed (a wait that polls them) nor a status
  // that says the machine moves (the keep-alive's, a wait that sends
  // nothing); the machine stands, and the end the mode waits for never
  // comes: the watchdog's way out, error 100 with the link's stop, and the
  // time-out sub-step. Waiting else (a polling wait asks again). A line the controller
  // refuses is the mode's to take (its controller error after the step):
  // a move may still run then, and only the mode's stop ends it.
  enum class TMoveEnd { Waiting, Ended, GivenUp };
  TMoveEnd AwaitMoveEnd(bool endEvent = true);

  // The mode's time mark (gMsClock) and the waits counted from it.
  void MarkTime();
  // The mark as if it had been set ms ago.
  void MarkTimeAgo(int32_t ms);
  bool WaitedLongerThan(int32_t ms) const;
  bool WaitedAtLeast(int32_t ms) const;

  // *Waiting for standstill*, the one wait of the modes that asks the
  // controller again whether the machine moves: over two sub-steps, in
  // pause, 150 ms after the time mark "@X" asks and the wait goes on in
  // reply; a machine still moving is asked again 150 ms later, a reply that
  // does not come runs into the watchdog (TOP). Stands once the machine
  // stands. After a stop (StopSent with this wait) the wait is the stop's
  // and has two ways out: the stop's watch (core/link/stop_watch.h) gives it
  // up once the controller reports motion TOB after the stop (error 100
  // through ReportLinkBroken, the link offline with every output off), and
  // a Stop asked for again (StopAgain) ends it at once, every output off at
  // once (GiveUpStop). Either way the stop goes out once more as far as the
  // port lets it, and the machine counts as unreferenced (where it stopped
  // is not known); GivenUp then, and the mode ends its activity. The pair
  // must be one of the mode's waits.
  TStandstill AwaitStandstill(int32_t pause, int32_t reply);
  // The mode sent its stop and waits for standstill in `wait` after it: that
  // wait is the stop's, watched from now (WatchStop) unless an earlier stop
  // not yet confirmed is. Without a wait, the mode waits for the move-done
  // event and asks StopGivenUp itself. The watchdog's time-out and Reset
  // forget the stop.
  void StopSent(TStandstillWait wait = {-1, -1});
  // The machine stood after the stop (its move-done event): the stop's wait
  // has ended.
  void StandstillSeen();
  // A Stop asked for again while the stop's wait runs (its sub-steps asked
  // the wait within the last quarter second, or the stop just went out):
  // its next step gives the wait up. False, and the stop forgotten, when no
  // stop waits (none was sent, or the mode left its wait another way: the
  // move's end seen).
  bool StopAgain();
  // A stop was sent and its wait has not ended.
  bool StopPending() const { return stopPending_; }
  // The stop's ways out, for a sub-step of the stop's wait that is not a
  // wait for standstill (the stop's own reply): true when the wait is given
  // up now, as AwaitStandstill gives it up.
  bool StopGivenUp();
  // The mode's waits for standstill, as it names them.
  TStandstillWaits Waits() const { return waits_; }

  // Watchdog disarmed, time mark 0, no stop pending.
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
  TStandstillWaits waits_;
  TStepWatchdog watchdog_;
  int32_t mark_ms_ = 0;
  // The stop's wait: the stop watch's count of stops given up as the stop
  // went out, and a Stop asked for again.
  uint32_t givenUpMark_ = 0;
  TStandstillWait stopWait_{-1, -1};
  int32_t stopAsked_ms_ = 0;  // the stop's wait last asked (or its stop sent)
  // The mode's last move (ClearAndSend of a line that moves or homes): the
  // watch of the time since it last showed motion (restarted, as every
  // watchdog, where a box held the tick), and the positions it showed.
  TStepWatchdog motionWatch_;
  int32_t movePositions_[4] = {};
  bool stopPending_ = false;
  bool stopAgain_ = false;
};

// The waits for standstill asked for with a pair their mode did not name
// since the program started (tests check it stays 0).
uint32_t UnnamedStandstillWaits();
