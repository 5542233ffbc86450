// The jogs: JogSlow, JogFast and JogDiagonal turn the step index, the soft
// limits and the direction into the lines of the move and choose the
// sub-step that sends them (or simulates them offline).
//
// A continuous jog moves one unit at once (line 1) and the long move (line
// 2) only after the button was held EZ ms; with the soft limits the long move
// ends at the limit. A step move is line 2 alone; one that would pass a soft
// limit it starts inside of goes to the limit instead.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/params/units.h"
#include "core/program/hood_interlock.h"
#include "core/seams/mode_control.h"
#include "job/runner/job_terms.h"
#include "job/runner/send_and_wait.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"

namespace {

constexpr int32_t kFourthAxis = 3;
constexpr int32_t kFastSlot = 80;  // 80..83 X, Y, Z, 4th axis; 84..87 slow
constexpr int32_t kSlowSlot = 84;
constexpr int32_t kLongMove = 9999999;
constexpr int32_t kSimulatedStep = 70;
constexpr int32_t kSimulatedFirstUnit = 21;
constexpr int32_t kContinuousFirstUnit = 17;
constexpr int32_t kStepMove = 25;
constexpr int32_t kDiagonalFirstUnit = 80;
constexpr int32_t kDiagonalStep = 90;

constexpr char kLower[] = "xyzu";
constexpr char kUpper[] = "XYZU";
constexpr int32_t kMaxima[3] = {param::ABMX, param::ABMY, param::ABMZ};
constexpr int32_t kMinima[3] = {param::ABNX, param::ABNY, param::ABNZ};

bool Idle() { return gManualSubStep == msIdle || gManualSubStep == msOfflineIdle; }

// The speed the hood lets a jog have: a fast one falls back to the slow
// speeds while the hood holds it; false (error 12) when it holds those too.
bool HoodLetsJog(bool& fast) {
  fast = fast && HoodAllows(TMotion::FastJog);
  return !HoodRefuses(fast ? TMotion::FastJog : TMotion::SlowJog);
}
bool StepMode() { return GetJogStep() != kContinuousJog; }
bool LimitsActive() { return gSoftLimitsActive != 0; }

void SetLine(char (&line)[kModeLineSize], const std::string& text) { SetManualLine(line, text.c_str()); }

// The limits of axis 0..2 in the direction of travel.
int32_t Limit(int32_t axis, bool positive) { return Param(positive ? kMaxima[axis] : kMinima[axis]); }

// The lines of a jog without limits: the step, or the first unit and the long move.
void RelativeLines(char letter, bool positive, int32_t slot) {
  TManualMode& mode = ManualMode();
  const char* sign = positive ? "" : "-";
  if (StepMode()) {
    SetLine(mode.line2, Format("$E%d,%c%s%s\r", slot, letter, sign, JogStepText(GetJogStep())));
    return;
  }
  SetLine(mode.line1, Format("$L%d,%c%s1\r", slot, letter, sign));
  SetLine(mode.line2, Format("$L%d,%c%s%d\r", slot, letter, sign, kLongMove));
}

// The lines of a jog of X, Y or Z.
void AxisLines(int32_t axis, bool positive, int32_t slot) {
  if (!LimitsActive()) {
    RelativeLines(kLower[axis], positive, slot);
    return;
  }
  TManualMode& mode = ManualMode();
  const int64_t position = gMachinePos[axis];
  const int32_t limit = Limit(axis, positive);
  const std::string toLimit = Format("$E%d,%c%d\r", slot, kUpper[axis], limit);
  if (StepMode()) {
    const int64_t step = JogStepDistance(GetJogStep());
    const bool passesLimit = positive ? position <= limit && limit - step < position
                                      : position >= limit && limit + step > position;
    if (passesLimit) {
      SetLine(mode.line2, toLimit);
    } else {
      RelativeLines(kLower[axis], positive, slot);
    }
    return;
  }
  const bool room = positive ? position < limit : position > limit;
  SetLine(mode.line1, room ? Format("$L%d,%c%s1\r", slot, kLower[axis], positive ? "" : "-")
                           : Format("$L%d,%c0\r", slot, kLower[axis]));
  SetLine(mode.line2, toLimit);
}

// The 4th axis keeps within its limits whenever DREH360 is on, also when it
// already stands beyond one; otherwise it jogs without limits.
void FourthAxisLines(bool positive, int32_t slot) {
  if (Param(param::DREH360) == 0) {
    RelativeLines('u', positive, slot);
    return;
  }
  TManualMode& mode = ManualMode();
  const int64_t position = gMachinePos[kFourthAxis];
  const int64_t limit = static_cast<int64_t>(positive ? mode.fourthMaximum : mode.fourthMinimum);
  const std::string toLimit = Format("$E%d,U%d\r", slot, Saturate32(limit));
  if (StepMode()) {
    const int64_t step = JogStepDistance(GetJogStep());
    const bool beyond = positive ? limit - step < position : limit + step > position;
    if (beyond) {
      SetLine(mode.line2, toLimit);
    } else {
      RelativeLines('u', positive, slot);
    }
    return;
  }
  const bool room = positive ? limit > position : limit < position;
  if (!room) {
    SetLine(mode.line1, Format("$L%d,u0\r", slot));
    SetLine(mode.line2, Format("$L%d,u0\r", slot));
    return;
  }
  SetLine(mode.line1, Format("$L%d,u%s1\r", slot, positive ? "" : "-"));
  SetLine(mode.line2, toLimit);
}

void Jog(int32_t axis, bool positive, bool fast) {
  if (!Idle() || axis < 0 || axis > 3 || !HoodLetsJog(fast)) return;
  TManualMode& mode = ManualMode();
  mode.stopRequested = false;
  mode.sentAs = fast ? TMotion::Any : TMotion::SlowJog;
  const int32_t slot = (fast ? kFastSlot : kSlowSlot) + axis;
  if (axis == kFourthAxis) {
    FourthAxisLines(positive, slot);
  } else {
    AxisLines(axis, positive, slot);
  }
  if (StepMode()) {
    for (int32_t i = 0; i < 4; ++i) mode.targets[i] = gMachinePos[i];
    const int32_t step = JogStepDistance(GetJogStep());
    mode.targets[axis] = Saturate32(int64_t{gMachinePos[axis]} + (positive ? step : -int64_t{step}));
    gManualSubStep = gOffline ? kSimulatedStep : kStepMove;
  } else {
    gManualSubStep = gOffline ? kSimulatedFirstUnit : kContinuousFirstUnit;
  }
  mode.jogAxis = axis;
  mode.positive = positive;
  mode.fast = fast;
}

// How far axis 0 or 1 may go from where it stands: the whole distance, or
// up to its limit; nothing when it already stands beyond the limit.
int64_t DistanceWithinLimit(int32_t axis, bool positive, int64_t distance) {
  const int64_t room = positive ? int64_t{Limit(axis, true)} - gMachinePos[axis]
                                : int64_t{gMachinePos[axis]} - Limit(axis, false);
  return std::clamp<int64_t>(room, 0, distance);
}

int32_t DistanceToLimit(int32_t axis, bool positive) {
  return Saturate32(std::llabs(int64_t{gMachinePos[axis]} - Limit(axis, positive)));
}

bool StrictlyInside(int32_t axis, bool positive) {
  return positive ? gMachinePos[axis] < Limit(axis, true) : gMachinePos[axis] > Limit(axis, false);
}

}  // namespace

void JogSlow(int32_t axis, bool positive) { Jog(axis, positive, false); }

void JogFast(int32_t axis, bool positive) { Jog(axis, positive, true); }

void JogDiagonal(int32_t quadrant, bool fast) {
  if (!Idle() || quadrant < 0 || quadrant > 3 || !HoodLetsJog(fast)) return;
  TManualMode& mode = ManualMode();
  mode.sentAs = fast ? TMotion::Any : TMotion::SlowJog;
  mode.jogAxis = -1;
  mode.fast = fast;
  mode.stopRequested = false;
  for (int32_t i = 0; i < 4; ++i) mode.targets[i] = gMachinePos[i];
  // The slower of the two axes' slots.
  const int32_t slot = fast ? (Param(param::GM2X) > Param(param::GM2Y) ? 81 : 80)
                            : (Param(param::GM1X) > Param(param::GM1Y) ? 85 : 84);
  const bool xPositive = quadrant == 0 || quadrant == 3;
  const bool yPositive = quadrant == 0 || quadrant == 1;
  mode.xPositive = xPositive;
  mode.yPositive = yPositive;
  const int32_t sx = xPositive ? 1 : -1;
  const int32_t sy = yPositive ? 1 : -1;
  if (StepMode()) {
    // X and Y shortened together, so that the move stays diagonal.
    int64_t distance = JogStepDistance(GetJogStep());
    if (LimitsActive()) {
      distance = DistanceWithinLimit(0, xPositive, distance);
      distance = DistanceWithinLimit(1, yPositive, distance);
    }
    const int32_t dx = static_cast<int32_t>(sx * distance);
    const int32_t dy = static_cast<int32_t>(sy * distance);
    SetLine(mode.line2, Format("$E%d,x%d,y%d\r", slot, dx, dy));
    mode.targets[0] = Saturate32(int64_t{gMachinePos[0]} + dx);
    mode.targets[1] = Saturate32(int64_t{gMachinePos[1]} + dy);
    gManualSubStep = gOffline ? kSimulatedStep : kDiagonalStep;
    return;
  }
  int64_t distance = kLongMove;
  if (LimitsActive()) {
    distance = std::min(LengthToSteps(DistanceToLimit(0, xPositive), 0), LengthToSteps(DistanceToLimit(1, yPositive), 1));
  }
  // The first unit went already; a limit less than a unit away allows no more.
  const int64_t rest = std::max<int64_t>(distance - 1, 0);
  SetLine(mode.line1, Format("$L%d,x%d,y%d\r", slot, sx, sy));
  SetLine(mode.line2, Format("$L%d,x%d,y%d\r", slot, static_cast<int32_t>(sx * rest), static_cast<int32_t>(sy * rest)));
  if (gOffline) {
    gManualSubStep = kSimulatedFirstUnit;
  } else if (!LimitsActive() || (StrictlyInside(0, xPositive) && StrictlyInside(1, yPositive))) {
    gManualSubStep = kDiagonalFirstUnit;
  }
}
