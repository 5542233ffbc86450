// The sub-step machinery of the machine modes.
#include "modes/shared/mode_steps.h"

#include <algorithm>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/ms_clock.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/link/line_kinds.h"
#include "core/link/link_loss.h"
#include "core/link/reply_parser.h"
#include "core/link/serial_link.h"
#include "core/link/stop_watch.h"

namespace {

uint32_t gUnnamedStandstillWaits = 0;
// What the motion watch of TModeSteps watches: one wait, the last move's.
constexpr int32_t kMotionWatched = 1;

}  // namespace

bool TModeSteps::Watchdog(int32_t limit_ms) {
  if (!watchdog_.Expired(subStep_, limit_ms)) return false;
  stopPending_ = stopAgain_ = false;
  ReportLinkBroken();
  subStep_ = timeoutSubStep_;
  return true;
}

bool TModeSteps::ClearAndSend(const char* line, TMotion sentAs) {
  Watchdog(0);
  gReplyArrived = 0;
  const uint32_t refusals = HoodRefusals();
  const TLineKind kind = ClassifyLine(line).kind;
  if (kind == TLineKind::Motion || kind == TLineKind::Homing) {
    motionWatch_.Expired(kMotionWatched, 0);
    std::copy(std::begin(gMachinePos), std::end(gMachinePos), movePositions_);
  }
  SendCommand(Link(), line, sentAs);
  if (HoodRefusals() == refusals) return true;
  // The mode learns the hood is open as from its opening: its stop runs
  // before its next step, and no wait for the reply stays behind.
  ShowError(kHoodOpenError, 0, nullptr);
  LatchHoodOpened();
  return false;
}

bool TModeSteps::AwaitReply() {
  if (gReplyArrived) return true;
  Watchdog(Param(param::TOP));
  return false;
}

bool TModeSteps::AwaitPosition() {
  if (gPositionArrived) return true;
  Watchdog(Param(param::TOP));
  return false;
}

TModeSteps::TPositionReply TModeSteps::AwaitPositionOrRefusal() {
  if (gPositionArrived) return TPositionReply::Arrived;
  if (ReplyRefused()) return TPositionReply::Refused;
  Watchdog(Param(param::TOP));
  return TPositionReply::Waiting;
}

bool TModeSteps::AwaitShownPosition() { return AwaitPositionOrRefusal() != TPositionReply::Waiting; }

TStandstill TModeSteps::AwaitStandstill(int32_t pause, int32_t reply) {
  constexpr int32_t kStandstillPoll_ms = 150;
  const bool named = std::any_of(waits_.begin(), waits_.end(),
                                 [&](const TStandstillWait& wait) { return wait.pause == pause && wait.reply == reply; });
  if (!named) ++gUnnamedStandstillWaits;
  const bool stopsWait = stopPending_ && stopWait_.pause == pause && stopWait_.reply == reply;
  if (stopsWait && StopGivenUp()) return TStandstill::GivenUp;
  if (subStep_ == pause) {
    if (WaitedLongerThan(kStandstillPoll_ms)) {
      ClearAndSend("@X\r");
      subStep_ = reply;
    }
    return TStandstill::Waiting;
  }
  if (!AwaitReply()) return TStandstill::Waiting;
  if (!gMachineMoving) {
    if (stopsWait) stopPending_ = stopAgain_ = false;
    return TStandstill::Stands;
  }
  MarkTime();
  subStep_ = pause;
  return TStandstill::Waiting;
}

void TModeSteps::StopSent(TStandstillWait wait) {
  stopWait_ = wait;
  stopAsked_ms_ = gMsClock;
  stopPending_ = true;
  stopAgain_ = false;
  WatchStop();
  givenUpMark_ = StopsGivenUp();
}

void TModeSteps::StandstillSeen() { stopPending_ = stopAgain_ = false; }

bool TModeSteps::StopAgain() {
  constexpr int32_t kWaitAsked_ms = 250;
  if (stopPending_ && MsSince(stopAsked_ms_) > kWaitAsked_ms) stopPending_ = stopAgain_ = false;
  if (!stopPending_) return false;
  stopAgain_ = true;
  return true;
}

// A machine that does not come to a stand after its stop: given up by the
// stop's watch at TOB (core/link/stop_watch.h: error 100, the link offline
// with its stop and every output off), or by a Stop asked for again (the
// stop once more, every output off at once); either way it is stopped once
// more as far as the port lets a line out and no longer referenced (its
// positions are not known).
bool TModeSteps::StopGivenUp() {
  if (!stopPending_) return false;
  stopAsked_ms_ = gMsClock;
  const bool timedOut = StopsGivenUp() != givenUpMark_;
  if (!stopAgain_ && !timedOut) return false;
  const bool again = stopAgain_ && !timedOut;
  stopPending_ = stopAgain_ = false;
  if (again) {
    GiveUpStop(stop_);
  } else {
    StopWhateverMoves(stop_);
  }
  gMachineReferenced = 0;
  return true;
}

TModeSteps::TMoveEnd TModeSteps::AwaitMoveEnd(bool endEvent) {
  if (endEvent && gEvMoveDone) return TMoveEnd::Ended;
  // Motion shows as a position that changed, or a status that says the
  // machine moves (the keep-alive's, while a wait sends nothing).
  if (gMachineMoving || !std::equal(std::begin(gMachinePos), std::end(gMachinePos), movePositions_)) {
    motionWatch_.Expired(kMotionWatched, 0);
    std::copy(std::begin(gMachinePos), std::end(gMachinePos), movePositions_);
  }
  if (!motionWatch_.Expired(kMotionWatched, Param(param::TOB))) return TMoveEnd::Waiting;
  ProtocolNote("The machine stands and the move's end never came: the wait for it is given up");
  stopPending_ = stopAgain_ = false;
  ReportLinkBroken();
  subStep_ = timeoutSubStep_;
  return TMoveEnd::GivenUp;
}

void TModeSteps::MarkTime() { mark_ms_ = gMsClock; }

void TModeSteps::MarkTimeAgo(int32_t ms) {
  mark_ms_ = static_cast<int32_t>(static_cast<uint32_t>(gMsClock) - static_cast<uint32_t>(ms));
}

bool TModeSteps::WaitedLongerThan(int32_t ms) const { return MsSince(mark_ms_) > ms; }

bool TModeSteps::WaitedAtLeast(int32_t ms) const { return MsSince(mark_ms_) >= ms; }

bool TModeSteps::MayMove() const {
  for (const TSubStepRange& range : standing_) {
    if (subStep_ >= range.first && subStep_ <= range.last) return false;
  }
  return true;
}

bool TModeSteps::StopIfMoving() {
  if (!MayMove()) return false;
  return StopWhateverMoves(stop_);
}

void TModeSteps::Reset() {
  watchdog_.Reset();
  motionWatch_.Reset();
  mark_ms_ = 0;
  stopPending_ = stopAgain_ = false;
}

uint32_t UnnamedStandstillWaits() { return gUnnamedStandstillWaits; }
