// Jogging without a controller: the displayed position moves on the ticks, so
// that the panel, teach-in and the zero points serve offline. A continuous
// jog moves one unit, waits EZ ms and then 50 units a tick (fast) or one
// (slow) until it is let go; a move to targets goes at most 50 units a tick
// per axis, in the safe order Z up, X and Y, Z down, the 4th axis.
#include <algorithm>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "job/runner/job_terms.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/manual/manual_window.h"

namespace {

constexpr int32_t kUnitsPerTick = 50;

// Moves an axis toward its target by at most 50 units; true once it is there.
bool StepToward(int32_t axis, int32_t target) {
  int32_t& position = gMachinePos[axis];
  const int64_t rest = int64_t{target} - position;
  position = Saturate32(position + std::clamp<int64_t>(rest, -kUnitsPerTick, kUnitsPerTick));
  ShowManualPosition(axis);
  return position == target;
}

// Adds distance to the jog axis, or to X and Y of a diagonal jog by their directions.
void MoveJogAxes(int32_t distance) {
  const TManualMode& mode = ManualMode();
  const auto add = [](int32_t axis, int64_t by) {
    gMachinePos[axis] = Saturate32(gMachinePos[axis] + by);
    ShowManualPosition(axis);
  };
  if (mode.jogAxis < 0) {
    add(0, mode.xPositive ? distance : -int64_t{distance});
    add(1, mode.yPositive ? distance : -int64_t{distance});
  } else if (mode.jogAxis < 4) {
    add(mode.jogAxis, mode.positive ? distance : -int64_t{distance});
  }
}

void Moving() {
  ShowMotionStatus(1);
  ManualWindow().SetEnabled("BitBtn1", false);
}

}  // namespace

void RunFirstUnitSimulation(int32_t subStep) {
  TModeSteps& steps = ManualSteps();
  switch (subStep) {
    case 21:
      MoveJogAxes(1);
      steps.MarkTime();
      gManualSubStep = 23;
      return;
    case 23:
      if (steps.WaitedAtLeast(Param(param::EZ))) gManualSubStep = 24;
      return;
    case 24:
      Moving();
      MoveJogAxes(ManualMode().fast ? kUnitsPerTick : 1);
      return;
    default: return;
  }
}

void RunMoveSimulation(int32_t subStep) {
  const int32_t* targets = ManualMode().targets;
  switch (subStep) {
    case msSimulatedMove:
      Moving();
      if (gMachinePos[2] <= targets[2] || StepToward(2, targets[2])) gManualSubStep = 71;
      return;
    case 71: {
      Moving();
      const bool xThere = StepToward(0, targets[0]);
      const bool yThere = StepToward(1, targets[1]);
      if (xThere && yThere) gManualSubStep = 72;
      return;
    }
    case 72:
      Moving();
      if (gMachinePos[2] >= targets[2] || StepToward(2, targets[2])) gManualSubStep = gHas4thAxis ? 73 : msOfflineIdle;
      return;
    case 73:
      Moving();
      if (StepToward(3, targets[3])) gManualSubStep = msOfflineIdle;
      return;
    case msOfflineIdle:
      ManualWindow().SetEnabled("BitBtn1", true);
      ShowMotionStatus(0);
      return;
    default: return;
  }
}
