// The tangential knife: the fourth axis turns a knife into the cutting
// direction of the 2-D stream; small changes turn it in the material, large
// ones lift it (or run the whole pen-up and pen-down sequence).
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/params/units.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_terms.h"
#include "job/runner/runner_state.h"
#include "job/runner/send_and_wait.h"
#include "job/runner/shared_steps.h"

namespace {

// Turns each 2-D element into controller lines that keep the knife along the path. KnifeMove takes
// the offset from the last position and passes it to the rapid or the cutting branch; both get the
// angle from TangentialAngle, which also stores the new angle and rates the change as small,
// medium or large. All of this state lives in gRunner, so calling TangentialAngle has effects
// beyond its result. A large change may send the same element round through the pen-up and
// pen-down job states before it is cut.
constexpr int32_t kFourthAxis = 3;
constexpr int32_t kKnifeSmall = 0;
constexpr int32_t kKnifeMedium = 1;
constexpr int32_t kKnifeLarge = 2;
constexpr int32_t kKnifeLiftPending = 3;  // a large change handled as pen-up and pen-down
constexpr int32_t kKnifeLiftDone = 4;

double Direction(int32_t dx, int32_t dy) {
  // A move without length has no direction, so the knife keeps its angle.
  if (dx == 0 && dy == 0) return gRunner.knifeAngle;
  if (dx == 0) return dy < 1 ? -std::numbers::pi / 2 : std::numbers::pi / 2;
  // Straight back along X gives +pi, not -pi; results lie above -pi and up to pi.
  if (dy == 0) return dx < 1 ? std::numbers::pi : 0.0;
  if (dx == dy) return dy < 1 ? -3 * std::numbers::pi / 4 : std::numbers::pi / 4;
  if (dx == -dy) return dy < 1 ? -std::numbers::pi / 4 : 3 * std::numbers::pi / 4;
  return std::atan2(static_cast<double>(dy), static_cast<double>(dx));
}

// u moved by whole turns until it lies within half a turn of the knife position.
int64_t NearestTurn(int64_t u, int64_t position, int64_t unitsPerTurn) {
  // Without a positive turn length there is nothing to wrap by, and the division below would fail
  // on 0.
  if (unitsPerTurn <= 0) return u;
  const int64_t half = unitsPerTurn / 2;
  // Jumps the whole turns at once, so the loops only correct the rest: u 500, position 9000 and
  // 3600 per turn give 8500 / 3600 = 2 turns, so u = 7700.
  u += (position - u) / unitsPerTurn * unitsPerTurn;
  while (position - u > half) u += unitsPerTurn;
  while (position - u < -half) u -= unitsPerTurn;
  return u;
}

void LowerKnife() {
  SendLine("V3,z%d\r", Param(param::SCHNH));
  gRunner.knifeLifted = false;
}

// The flag must follow the lines sent: CutWithKnife tests it before lifting or lowering, so that
// neither is sent twice in a row.
void LiftKnife() {
  SendLine("V3,z%d\r", -Param(param::SCHNH));
  gRunner.knifeLifted = true;
}

// Spreads a small turn over the start of the move: the knife reaches u after
// 1/q of the move, q from the move's length against the turn's length.
void SpreadTurn(int32_t dx, int32_t dy, int32_t u, int32_t row) {
  const TJobRunner& r = gRunner;
  // The longer leg stands for the move's length; equal legs count as Y.
  const int32_t axis = std::llabs(dy) < std::llabs(dx) ? 0 : 1;
  const int64_t distance = std::llabs(axis == 0 ? int64_t{dx} : int64_t{dy});
  const int64_t feedSteps = LengthToSteps(ToolParam(param::WV1, gActiveTool), axis);
  const int64_t moveSteps = LengthToSteps(Saturate32(distance), axis);
  int64_t turnSpeedSteps = LengthToSteps(Param(param::X4GS), kFourthAxis);
  if (turnSpeedSteps == 0) turnSpeedSteps = 1;
  const int64_t turnSteps = LengthToSteps(Saturate32(std::llabs(int64_t{u})), kFourthAxis);
  // A feed faster than the turn speed stretches the spread: turnSteps 300, feed 2000 and turn
  // speed 500 give 1200 steps. With a moveSteps of 6000, q is 5 and the extra point lies a fifth
  // of the way along.
  const int64_t spread = feedSteps < turnSpeedSteps ? turnSteps : turnSteps * feedSteps / turnSpeedSteps;
  // Guards the division by 0 and drops the extra point when the spread would fill the move; the
  // caller's line then turns the knife over the full length.
  if (spread == 0 || spread >= moveSteps) return;
  const int64_t q = moveSteps / spread;
  SendLine("V%d,X%d,Y%d,U%d\r", row, Saturate32(r.lastPos[0] + dx / q), Saturate32(r.lastPos[1] + dy / q), u);
}

void CutWithKnife(int32_t dx, int32_t dy) {
  TJobRunner& r = gRunner;
  TRunnerElement& c = r.current;
  const int32_t row = gActiveTool + 20;
  const int32_t u = TangentialAngle(dx, dy);
  if (dx == 0 && dy == 0) return;
  switch (r.knifeState) {
    case kKnifeLarge:
      if (Param(param::AUSHEBPUPD) != 0) {
        // Returns with lastPos untouched, so the element still has its full offset when it comes
        // back, first as a rapid and then as a cut.
        c.penUp = true;  // lift, check the tool and lower again around the turn
        r.knifeState = kKnifeLiftPending;
        gJobState = jsPenUpMacro;
        return;
      }
      SendLine("W10\r");
      if (!r.knifeLifted) LiftKnife();
      SendLine("V7,U%d\r", u);
      if (r.knifeLifted) LowerKnife();
      SendLine("V%d,X%d,Y%d\r", row, c.e.x, c.e.y);
      break;
    case kKnifeMedium:
      SendLine("W10\r");
      SendLine("V7,U%d\r", u);
      if (r.knifeLifted) LowerKnife();
      SendLine("V%d,X%d,Y%d\r", row, c.e.x, c.e.y);
      break;
    default:
      // A lifted knife turns before it is lowered; one in the material turns during the move.
      if (r.knifeLifted) {
        SendLine("V7,U%d\r", u);
        LowerKnife();
      } else {
        SpreadTurn(dx, dy, u, row);
      }
      if (r.fullMove) {
        SendLine("V%d,X%d,Y%d,U%d\r", row, c.e.x, c.e.y, u);
      } else {
        SendLine("X%d,Y%d,U%d\r", c.e.x, c.e.y, u);
      }
      break;
  }
  r.fullMove = false;
  r.lastPos[0] = c.e.x;
  r.lastPos[1] = c.e.y;
  // Counts once per element, however many lines it took.
  ++r.commandsSincePoll;
  r.moved = true;
}

void RapidWithKnife(int32_t dx, int32_t dy) {
  TJobRunner& r = gRunner;
  TRunnerElement& c = r.current;
  // Tested before TangentialAngle runs, since that call overwrites knifeState. It also stores the
  // new angle, so the cut that follows in the same direction finds no change and counts as small.
  if (r.knifeState == kKnifeLiftPending && Param(param::AUSHEBPUPD) != 0) {
    SendLine("V7,U%d\r", TangentialAngle(dx, dy));
    c.penUp = false;  // the element is cut after the pen-down sequence
    r.knifeState = kKnifeLiftDone;
    gJobState = jsPenDown2D;
    return;
  }
  SendLine(std::llabs(dx) < std::llabs(dy) ? "V2,X%d,Y%d\r" : "V1,X%d,Y%d\r", c.e.x, c.e.y);
  r.lastPos[0] = c.e.x;
  r.lastPos[1] = c.e.y;
  ++r.commandsSincePoll;
  r.moved = true;
}

}  // namespace

int32_t TangentialAngle(int32_t dx_um, int32_t dy_um) {
  TJobRunner& r = gRunner;
  const bool fullTurns = Param(param::DREH360) != 0;
  double a = Direction(dx_um, dy_um);
  double change = 0.0;
  if (fullTurns) {
    // With full turns the angle is brought into the knife's limits by one turn at most, and the
    // change is not folded: from -3.0 to 3.0 counts as 6.0, the long way round.
    if (a > r.knifeLimit[1]) a -= 2 * std::numbers::pi;
    if (a < r.knifeLimit[0]) a += 2 * std::numbers::pi;
    change = r.knifeAngle - a;
  } else {
    change = r.knifeAngle - a;
    // Folds the change to the shorter way: from -3.0 to 3.0 is -6.0, which becomes about 0.28.
    if (change > std::numbers::pi) {
      change -= 2 * std::numbers::pi;
    } else if (change < -std::numbers::pi) {
      change += 2 * std::numbers::pi;
    }
  }
  const double magnitude = std::fabs(change);
  // Both comparisons are strict, so a change equal to a threshold falls into the smaller class.
  r.knifeState = magnitude > r.knifeThreshold[1] ? kKnifeLarge : (magnitude > r.knifeThreshold[0] ? kKnifeMedium : kKnifeSmall);
  r.knifeAngle = a;
  const int64_t unitsPerTurn = Param(param::X4AN);
  // Truncates toward zero: with 3600 units per turn, 1.0 rad gives 572 and -1.0 gives -572.
  const int64_t u = static_cast<int64_t>(std::trunc(a * static_cast<double>(unitsPerTurn) / (2 * std::numbers::pi)));
  if (fullTurns) return Saturate32(u);
  // Lets the position run on past a turn instead of unwinding: at 1700 with 3600 per turn, a u of
  // -1718 becomes 1882, a turn of 182 units.
  r.knifePosition = Saturate32(NearestTurn(u, r.knifePosition, unitsPerTurn));
  return r.knifePosition;
}

void TurnKnifeForPenDown(int32_t dx_um, int32_t dy_um) {
  SendLine("W10\r");
  SendLine("V7,U%d\r", TangentialAngle(dx_um, dy_um));
}

void KnifeMove() {
  const TJobRunner& r = gRunner;
  const TRunnerElement& c = r.current;
  if (c.e.type == etArcBegin || c.e.type == etArcEnd || !c.HasTarget()) return;
  // Subtracts in 64 bits and then saturates, so distant points cannot overflow the offset.
  const int32_t dx = Saturate32(int64_t{c.e.x} - r.lastPos[0]);
  const int32_t dy = Saturate32(int64_t{c.e.y} - r.lastPos[1]);
  if (c.penUp) {
    RapidWithKnife(dx, dy);
  } else {
    CutWithKnife(dx, dy);
  }
}
