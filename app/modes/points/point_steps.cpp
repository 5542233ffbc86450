// The sub-steps of probing (30..38) and of a move to a point (40..66): each
// line is sent, its reply awaited, and its axis polled until the move-done
// event, with one more request for the final position.
#include <cstring>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/link/reply_parser.h"
#include "core/params/param_files.h"
#include "core/program/program_flags.h"
#include "job/runner/job_terms.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/manual/manual_window.h"
#include "modes/points/point_params.h"
#include "modes/points/points.h"

namespace {

constexpr int32_t kZ = 2;
constexpr int32_t k4th = 3;
constexpr int32_t kDone = 66;

// The probe input's state: "@I221,0" open, anything else after the comma touched.
constexpr char kProbeQuery[] = "@I221\r";
constexpr char kProbeReply[] = "@I221,";

// The probed surface Z and the block: stored by the probe kind.
void StoreProbeResult() {
  const int64_t surface = int64_t{gMachinePos[kZ]} + Param(param::SURBL);
  switch (ManualMode().probeKind) {
    case mpProbeZeroPointZ:
      StorePointParam(param::UZ, Saturate32(surface));
      StorePointParam(param::WLENR, GetDisplayedTool());
      gPositionChanged = 1;
      break;
    case mpProbeMaxDepth: StorePointParam(param::MZ, Saturate32(surface)); break;
    case mpProbeToolDepth:
      if (!StoreToolDepth(surface - Param(param::UZ), nullptr)) return;
      break;
    default: return;
  }
  // Like a point set by hand, the result is offered for saving.
  gParamsChanged = 1;
}

void Send(const char* line, int32_t next) {
  SendManualMove(line);
  gManualSubStep = next;
}

void Request(const char* line, int32_t next) {
  RequestManualPosition(line);
  gManualSubStep = next;
}

// Waits for the position of axis, shows it, and goes on: to whenDone once the
// move-done event came, else to otherwise.
void Poll(int32_t axis, int32_t whenDone, int32_t otherwise) {
  if (!ManualSteps().AwaitPosition()) return;
  ShowManualPosition(axis);
  switch (ManualSteps().AwaitMoveEnd()) {
    case TModeSteps::TMoveEnd::Ended: gManualSubStep = whenDone; return;
    case TModeSteps::TMoveEnd::Waiting: gManualSubStep = otherwise; return;
    default: return;
  }
}

// A line of the move: sent when there is one, else straight on to skipTo.
void SendLine(const char* line, int32_t replyStep, int32_t skipTo) {
  if (line[0] == '\0') {
    gManualSubStep = skipTo;
    return;
  }
  Send(line, replyStep);
}

void AwaitReply(int32_t next) {
  if (ManualSteps().AwaitReply()) gManualSubStep = next;
}

void RunProbeSubStep(int32_t subStep) {
  TManualMode& mode = ManualMode();
  switch (subStep) {
    case 30:
      ManualSteps().ClearAndSend(kProbeQuery);
      gManualSubStep = 31;
      return;
    case 31: {
      if (!ManualSteps().AwaitReply()) return;
      const char* found = std::strstr(LastReply(), kProbeReply);
      if (found == nullptr) {
        gManualSubStep = kDone;
      } else {
        gManualSubStep = found[6] == '0' ? 32 : 36;
      }
      return;
    }
    case 32:
      ShowMotionStatus(1);
      DisableManualControls();
      gEvProbeTouched = 0;
      Send(mode.line1, 33);
      return;
    case 33: AwaitReply(34); return;
    case 34: Request("@PZ\r", 35); return;
    case 35:
      // The stop at the touch given up (TOB, or a Stop asked for again): no
      // surface is taken, the mode comes to rest.
      if (ManualSteps().StopGivenUp()) {
        gManualSubStep = kDone;
        return;
      }
      if (!ManualSteps().AwaitPosition()) return;
      ShowManualPosition(kZ);
      if (gEvProbeTouched) {
        gEvProbeTouched = 0;
        ManualSteps().ClearAndSend("@B\r");
        ManualSteps().StopSent();
        gManualSubStep = 33;
      } else if (gEvMoveDone) {
        ManualSteps().StandstillSeen();
        gManualSubStep = 36;
      } else {
        gManualSubStep = 34;
      }
      return;
    case 36: Request("@PZ\r", 37); return;
    case 37:
      if (!ManualSteps().AwaitPosition()) return;
      ShowManualPosition(kZ);
      gManualSubStep = 38;
      return;
    case 38:
      StoreProbeResult();
      MoveToPoint(mpLift);
      // A refused lift (the hood is open) must not send the probing line again.
      if (gManualSubStep == 38) gManualSubStep = kDone;
      return;
    default: return;
  }
}

void RunMoveSubStep(int32_t subStep) {
  TManualMode& mode = ManualMode();
  switch (subStep) {
    case 40:
      ShowMotionStatus(1);
      DisableManualControls();
      SendLine(mode.line1, 41, 46);
      return;
    case 41: AwaitReply(42); return;
    case 42: Request("@PZ\r", 43); return;
    case 43: Poll(kZ, 44, 42); return;
    case 44: Request("@PZ\r", 45); return;
    case 45: Poll(kZ, 46, 46); return;
    case 46: SendLine(mode.line2, 47, 56); return;
    case 47: AwaitReply(48); return;
    case 48: Request("@PX\r", 49); return;
    case 49: Poll(0, 52, 50); return;
    case 50: Request("@PY\r", 51); return;
    case 51: Poll(1, 52, 48); return;
    case 52: Request("@PX\r", 53); return;
    case 53: Poll(0, 54, 54); return;
    case 54: Request("@PY\r", 55); return;
    case 55: Poll(1, 56, 56); return;
    case 56: SendLine(mode.line3, 57, kDone); return;
    case 57:
      if (ManualSteps().AwaitReply()) gManualSubStep = std::strchr(mode.line3, 'u') != nullptr ? 62 : 58;
      return;
    case 58: Request("@PZ\r", 59); return;
    case 59: Poll(kZ, 60, 58); return;
    case 60: Request("@PZ\r", 61); return;
    case 61: Poll(kZ, kDone, kDone); return;
    case 62: Request("@PU\r", 63); return;
    case 63: Poll(k4th, 64, 62); return;
    case 64: Request("@PU\r", 65); return;
    case 65: Poll(k4th, kDone, kDone); return;
    case kDone:
      gManualSubStep = msIdle;
      ShowMotionStatus(0);
      EnableManualControls();
      return;
    default: return;
  }
}

}  // namespace

bool IsPointSubStep(int32_t subStep) { return subStep >= 30 && subStep <= kDone; }

void RunPointSubStep(int32_t subStep) {
  if (subStep <= 38) {
    RunProbeSubStep(subStep);
  } else {
    RunMoveSubStep(subStep);
  }
}
