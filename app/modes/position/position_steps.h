// What the files of the position move share: its sub-step machinery, its
// progress window and the targets the request was built for.
#pragma once

#include <cstdint>

#include "modes/shared/mode_progress.h"
#include "modes/shared/mode_steps.h"

TModeSteps& PositionMoveSteps();
TModeProgress& PositionMoveProgress();

// Where a request moves the axes X, Y, Z, 4th axis, in micrometres (the 4th
// axis in its own units); an axis that stays has moves false.
struct TPositionTarget {
  bool moves[4] = {};
  int32_t position[4] = {};
};
TPositionTarget PositionTarget(int32_t request);
// The target of the last BuildPositionMove.
const TPositionTarget& BuiltTarget();
