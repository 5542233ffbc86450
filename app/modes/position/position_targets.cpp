// The targets of the position requests and the move lines that reach them in
// a safe order.
#include <cstdlib>
#include <cstring>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/params/units.h"
#include "job/runner/job_terms.h"
#include "job/runner/send_and_wait.h"
#include "modes/position/position_move.h"
#include "modes/position/position_steps.h"

char gPositionMoveLines[kPositionMoveLineCount][kModeLineSize] = {};
int32_t gPreviewTargetX = 0;
int32_t gPreviewTargetY = 0;

namespace {

constexpr int32_t kX = 0;
constexpr int32_t kY = 1;
constexpr int32_t kZ = 2;
constexpr int32_t k4th = 3;

TPositionTarget gBuiltTarget;

// Z of the zero point: UZ corrected by the length of the tool in use.
int32_t ZeroPointZ() { return CorrectZForJobTool(Param(param::UZ)); }

// The zero point lifted by the safety distance, not beyond the top (Z 0):
// with the Z axis turned (ZAXDIS) up is towards larger values.
int32_t LiftedZeroPointZ() {
  const int32_t z = ZeroPointZ() - Param(param::TLIFT);
  if (Param(param::ZAXDIS) != 0) return z > 0 ? 0 : z;
  return z < 0 ? 0 : z;
}

void Move(TPositionTarget& target, int32_t axis, int32_t position) {
  target.moves[axis] = true;
  target.position[axis] = axis == k4th ? position : ClampToWorkArea(axis, position);
}

void SetLine(int32_t line, const std::string& text) {
  std::strncpy(gPositionMoveLines[line], text.c_str(), kModeLineSize - 1);
}

}  // namespace

TPositionTarget PositionTarget(int32_t request) {
  TPositionTarget target;
  switch (request) {
    case prStartPosition:
      Move(target, kX, Param(param::UX));
      Move(target, kY, Param(param::UY));
      Move(target, kZ, ZeroPointZ());
      if (gHas4thAxis && Param(param::X4NULLREIHE) < 2) Move(target, k4th, Param(param::X4U));
      break;
    case prZeroPointXY:
      Move(target, kX, Param(param::UX));
      Move(target, kY, Param(param::UY));
      break;
    case prZeroPointX: Move(target, kX, Param(param::UX)); break;
    case prZeroPointY: Move(target, kY, Param(param::UY)); break;
    case prZeroPointZ: Move(target, kZ, ZeroPointZ()); break;
    case prParkPosition:
      Move(target, kX, Param(param::PX));
      Move(target, kY, Param(param::PY));
      Move(target, kZ, Param(param::PZ));
      break;
    case prLiftedZeroPoint:
      Move(target, kX, Param(param::UX));
      Move(target, kY, Param(param::UY));
      Move(target, kZ, LiftedZeroPointZ());
      break;
    case prPreviewPoint:
      Move(target, kX, gPreviewTargetX);
      Move(target, kY, gPreviewTargetY);
      break;
    default: break;
  }
  return target;
}

const TPositionTarget& BuiltTarget() { return gBuiltTarget; }

void BuildPositionMove(int32_t request) {
  gBuiltTarget = PositionTarget(request);
  int32_t delta[4] = {};
  for (int32_t axis = 0; axis < 4; ++axis) {
    if (gBuiltTarget.moves[axis]) delta[axis] = Saturate32(int64_t{gBuiltTarget.position[axis]} - gMachinePos[axis]);
  }
  std::memset(gPositionMoveLines, 0, sizeof gPositionMoveLines);
  const int32_t dx = delta[kX];
  const int32_t dy = delta[kY];
  const int32_t dz = delta[kZ];
  // Z moves up before the X/Y move and down after it; up is towards smaller
  // values unless the Z axis is turned (ZAXDIS).
  const bool turned = Param(param::ZAXDIS) != 0;
  const bool zUp = turned ? dz > 0 : dz < 0;
  if (dz != 0) SetLine(zUp ? plZUp : plZDown, Format("$E3,z%d\r", dz));
  if (dx != 0 && dy != 0) {
    SetLine(plXY, Format(std::abs(dx) > std::abs(dy) ? "$E1,x%d,y%d\r" : "$E2,x%d,y%d\r", dx, dy));
  } else if (dx != 0) {
    SetLine(plXY, Format("$E1,x%d\r", dx));
  } else if (dy != 0) {
    SetLine(plXY, Format("$E2,y%d\r", dy));
  }
  if (delta[k4th] != 0) SetLine(pl4thAxis, Format("$E7,u%d\r", delta[k4th]));
}
