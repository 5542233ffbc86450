// The sub-step machinery of the machine modes.
#include "modes/shared/mode_steps.h"

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/ms_clock.h"
#include "core/base/param_table.h"
#include "core/link/link_loss.h"
#include "core/link/reply_parser.h"
#include "core/link/serial_link.h"

bool TModeSteps::Watchdog(int32_t limit_ms) {
  if (!watchdog_.Expired(subStep_, limit_ms)) return false;
  ReportLinkBroken();
  subStep_ = timeoutSubStep_;
  return true;
}

bool TModeSteps::ClearAndSend(const char* line, TMotion sentAs) {
  Watchdog(0);
  gReplyArrived = 0;
  const uint32_t refusals = HoodRefusals();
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

bool TModeSteps::AwaitStandstill(int32_t pause, int32_t reply) {
  constexpr int32_t kStandstillPoll_ms = 150;
  if (subStep_ == pause) {
    if (WaitedLongerThan(kStandstillPoll_ms)) {
      ClearAndSend("@X\r");
      subStep_ = reply;
    }
    return false;
  }
  if (!AwaitReply()) return false;
  if (!gMachineMoving) return true;
  MarkTime();
  subStep_ = pause;
  return false;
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
  mark_ms_ = 0;
}
