// The sub-steps of a run: to machine Z 0, over the first point, down to the
// start height; per point the probe checked, the slow probing move stopped by
// the probe, the Z recorded and the lift; the walk to the next point (rows
// alternating with serpentine, else each row from minX after a lift to Z 0);
// the stop path and the end of the run.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/link/hood_gate.h"
#include "core/link/offline_gate.h"
#include "core/link/reply_parser.h"
#include "modes/digitize/digitize.h"
#include "modes/digitize/digitize_state.h"
#include "modes/shared/mode_steps.h"
#include "core/base/probe_direction.h"

namespace {

constexpr int32_t kX = 0;
constexpr int32_t kY = 1;
constexpr int32_t kZ = 2;
constexpr int32_t kProbeError = 13;
// The probing move goes down towards this end of Z until the probe switches.
constexpr int32_t kProbeEnd_um = 999999;

void GoTo(int32_t subStep) { gDigitizeSubStep = subStep; }

// A move line: the move-done event and the reply cleared, and a position
// taken as arrived so that polling starts at once.
void SendMove(const char* line, int32_t next) {
  gEvMoveDone = 0;
  gPositionArrived = 1;
  DigitizeSteps().ClearAndSend(line);
  GoTo(next);
}

void SendZ(int32_t z, int32_t next) {
  char line[40];
  std::snprintf(line, sizeof line, "$E3,Z%d\r", z);
  SendMove(line, next);
}

// XY moves use the speed slot of the longer way; the row change of a
// serpentine-less run always Y's.
void SendXY(int32_t slot, int32_t x, int32_t y, int32_t next) {
  char line[40];
  std::snprintf(line, sizeof line, "$E%d,X%d,Y%d\r", slot, x, y);
  SendMove(line, next);
}

int32_t LongerAxisSlot(int32_t x, int32_t y) {
  const int64_t dx = std::llabs(int64_t{gMachinePos[kX]} - x);
  const int64_t dy = std::llabs(int64_t{gMachinePos[kY]} - y);
  return dx > dy ? 1 : 2;
}

void AwaitReply(int32_t next) {
  if (DigitizeSteps().AwaitReply()) GoTo(next);
}

// Asks for the position of axis again.
void RequestPosition(int32_t axis) {
  gPositionArrived = 0;
  DigitizeSteps().ClearAndSend(axis == kX ? "@PX\r" : axis == kY ? "@PY\r" : "@PZ\r");
}

// Whether the move's end came; asks for a position again while it has
// not. A move refused, or one whose end never comes while the machine
// stands, ends the run (TModeSteps::AwaitMoveEnd).
bool MoveEnded(int32_t nextAxis, bool endEvent = true) {
  switch (DigitizeSteps().AwaitMoveEnd(endEvent)) {
    case TModeSteps::TMoveEnd::Ended: return true;
    case TModeSteps::TMoveEnd::Waiting: RequestPosition(nextAxis); return false;
    default: return false;
  }
}

// Polls Z until the move is done; then Z is the target.
void PollZ(int32_t target, int32_t next) {
  if (!DigitizeSteps().AwaitPosition()) return;
  ShowDigitizePosition(kZ);
  if (!MoveEnded(kZ)) return;
  gMachinePos[kZ] = target;
  ShowDigitizePosition(kZ);
  GoTo(next);
}

// Polls X and Y by turns until the move is done; then they are the target.
void PollXY(int32_t x, int32_t y, int32_t next) {
  if (!DigitizeSteps().AwaitPosition()) return;
  TDigitizeState& state = Digitize();
  ShowDigitizePosition(state.pollY ? kX : kY);
  if (!gEvMoveDone) state.pollY = !state.pollY;
  if (!MoveEnded(state.pollY ? kY : kX)) return;
  gMachinePos[kX] = x;
  gMachinePos[kY] = y;
  ShowDigitizePosition(kX);
  ShowDigitizePosition(kY);
  GoTo(next);
}

void EndOfGrid() {
  TDigitizeState& state = Digitize();
  EnableDataButtons(true, !(state.serpentine && state.row % 2 == 1));
  DigitizeWindow().Enable(TDigitizeButton::Load, true);
  DigitizeWindow().Enable(TDigitizeButton::Corner1, true);
  DigitizeWindow().Enable(TDigitizeButton::Corner2, true);
  state.pointsDone = 0;
  ShowPointCount(0);
  GoTo(75);
}

// After a point: the next one, the row change, or the end of the grid.
void WalkToNextPoint() {
  TDigitizeState& state = Digitize();
  const TMeasurementGrid& grid = state.grid;
  if (state.serpentine) {
    const int32_t step = state.row % 2 == 0 ? 1 : -1;
    const int32_t nextCol = state.col + step;
    if (nextCol >= 0 && nextCol < grid.nx) {
      state.col = nextCol;
      state.curX += step * grid.diffX;
      GoTo(66);
      return;
    }
    ++state.row;
    state.curY += grid.diffY;
    if (state.row >= grid.ny) return EndOfGrid();
    GoTo(66);
    return;
  }
  if (++state.col < grid.nx) {
    state.curX += grid.diffX;
    GoTo(66);
    return;
  }
  state.col = 0;
  state.curX = grid.minX;
  ++state.row;
  state.curY += grid.diffY;
  if (state.row >= grid.ny) return EndOfGrid();
  GoTo(100);
}

void RunProbe(int32_t subStep) {
  TDigitizeState& state = Digitize();
  TModeSteps& steps = DigitizeSteps();
  switch (subStep) {
    case 60:
      steps.ClearAndSend("@I221\r");
      GoTo(61);
      return;
    case 61:
      if (!steps.AwaitReply()) return;
      if (ProbeReplyTouches()) {
        DigitizeWindow().SetProbeLed(true);
        GoTo(79);
        return;
      }
      DigitizeWindow().SetProbeLed(false);
      gEvProbeTouched = 0;
      char probe[40];
      std::snprintf(probe, sizeof probe, "$E86,Z%d\r", ZDown(kProbeEnd_um));
      SendMove(probe, 62);
      return;
    case 62:
      if (!steps.AwaitPosition()) return;
      ShowDigitizePosition(kZ);
      if (gEvProbeTouched) {
        DigitizeWindow().SetProbeLed(true);
        gEvProbeTouched = 0;
        steps.ClearAndSend("@B\r");
        GoTo(63);
      } else {
        // The probe's event ends this wait, not the move's: a probing move
        // that ends untouched, or is refused, ends the run once the
        // machine stands.
        MoveEnded(kZ, false);
      }
      return;
    case 63:
      if (!gEvMoveDone) {
        steps.Watchdog(Param(param::TOP));
        return;
      }
      RequestPosition(kZ);
      GoTo(64);
      return;
    case 64: {
      if (!steps.AwaitPosition()) return;
      ShowDigitizePosition(kZ);
      state.grid.At(state.col, state.row) = gMachinePos[kZ];
      char line[40];
      // The lift goes up, the inverse of the probing move.
      std::snprintf(line, sizeof line, "$E3,z%d\r", ZDown(-state.retract));
      SendMove(line, 65);
      ShowPointCount(++state.pointsDone);
      return;
    }
    case 65:
      if (gEvProbeReleased) {
        gEvProbeReleased = 0;
        DigitizeWindow().SetProbeLed(false);
      }
      if (!gEvMoveDone) {
        if (steps.AwaitPosition()) {
          ShowDigitizePosition(kZ);
          MoveEnded(kZ);
        }
        return;
      }
      ShowDigitizePosition(kZ);
      WalkToNextPoint();
      return;
    case 66: SendXY(LongerAxisSlot(state.curX, state.curY), state.curX, state.curY, 67); return;
    case 67: AwaitReply(68); return;
    case 68: PollXY(state.curX, state.curY, 60); return;
    default: return;
  }
}

// A machine that does not come to a stand after the stop, given up by the
// stop's wait (stopped once more, no longer referenced): the run ends where
// it is, without the move back to the start height.
void GiveUpRun() {
  ProtocolNote("Digitizing given up");
  GoTo(kDigitizeRunEnd);
}

void RunStop(int32_t subStep) {
  TDigitizeState& state = Digitize();
  TModeSteps& steps = DigitizeSteps();
  switch (subStep) {
    case 72:
      if (gMachineMoving) {
        steps.ClearAndSend("@B\r");
        steps.StopSent(kDigitizeStopWait);
        GoTo(73);
      } else {
        GoTo(75);
      }
      return;
    // The stop's wait for standstill (TModeSteps::AwaitStandstill): asked at
    // once once the stop is acknowledged, then every 150 ms; TOB after the
    // stop, or a Stop asked for again, gives the run up.
    case 73:
      if (steps.StopGivenUp()) return GiveUpRun();
      if (!steps.AwaitReply()) return;
      steps.ClearAndSend("@X\r");
      GoTo(kDigitizeStopWait.reply);
      return;
    case kDigitizeStopWait.pause:
    case kDigitizeStopWait.reply:
      switch (steps.AwaitStandstill(kDigitizeStopWait.pause, kDigitizeStopWait.reply)) {
        case TStandstill::Stands: GoTo(75); return;
        case TStandstill::GivenUp: return GiveUpRun();
        default: return;
      }
    case 74:
      if (!steps.AwaitReply()) return;
      // Only the answer to "@X" says whether the machine moves: a reply the
      // probing loop still had coming (an acknowledgement, a position) is
      // passed over, the status still awaited.
      if (std::strncmp(LastReply(), "@X", 2) != 0) {
        gReplyArrived = 0;
        return;
      }
      GoTo(gMachineMoving ? 72 : 75);
      return;
    case 75:
      // The way back to the start height is a move the program makes on its
      // own: with the hood open it stays undone (error 12), and so it does
      // where the run ends after a reconnect (the controller may have
      // restarted, its count gone); the run ends where the stop left the
      // probe, and the operator lifts it with the slow jog at the manual
      // panel, or closes the hood.
      if (!MovesOnItsOwn() || state.refused) {
        GoTo(kDigitizeRunEnd);
        return;
      }
      SendZ(state.grid.startZ, 76);
      return;
    case 76: AwaitReply(77); return;
    case 77: PollZ(state.grid.startZ, kDigitizeRunEnd); return;
    case 79:
      ShowError(kProbeError, 0, nullptr);
      GoTo(kDigitizeRunEnd);
      return;
    default: return;
  }
}

}  // namespace

void RunDigitizeSubStep(int32_t subStep) {
  TDigitizeState& state = Digitize();
  const TMeasurementGrid& grid = state.grid;
  switch (subStep) {
    case 41: SendZ(0, 42); return;
    case 42: AwaitReply(43); return;
    case 43: PollZ(0, 44); return;
    case 44: SendXY(LongerAxisSlot(grid.minX, grid.minY), grid.minX, grid.minY, 45); return;
    case 45: AwaitReply(46); return;
    case 46: PollXY(grid.minX, grid.minY, 47); return;
    case 47: SendZ(grid.startZ, 48); return;
    case 48: AwaitReply(49); return;
    case 49:
      PollZ(grid.startZ, 60);
      if (gDigitizeSubStep == 60) {
        state.curX = grid.minX;
        state.curY = grid.minY;
        state.row = state.col = 0;
      }
      return;
    case 100: SendZ(0, 101); return;
    case 101: AwaitReply(102); return;
    case 102: PollZ(0, 103); return;
    case 103: SendXY(2, state.curX, state.curY, 104); return;
    case 104: AwaitReply(105); return;
    case 105: PollXY(state.curX, state.curY, 106); return;
    case 106: SendZ(grid.startZ, 107); return;
    case 107: AwaitReply(108); return;
    case 108: PollZ(grid.startZ, 60); return;
    case kDigitizeRunEnd: {
      state.refused = false;
      TDigitizeWindow& window = DigitizeWindow();
      window.Enable(TDigitizeButton::Stop, false);
      EnableIdleButtons(true);
      // A run that ended before its grid existed leaves no data.
      state.result = grid.Empty() ? drNoData : drDataPresent;
      gReplyArrived = 1;
      GoTo(kDigitizeIdle);
      return;
    }
    default:
      if (subStep >= 60 && subStep <= 68) {
        RunProbe(subStep);
      } else {
        RunStop(subStep);
      }
      return;
  }
}
