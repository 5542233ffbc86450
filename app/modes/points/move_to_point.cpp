// MoveToPoint: the lines of a move to a stored point, in a safe order, and
// the start of probing with the surface block.
//
// Up is towards smaller Z, or towards larger Z with the Z axis turned
// (ZAXDIS). A Z move up goes first (line 1), the X/Y move second (line 2), a
// Z move down last (line 3); the 4th axis moves alone (line 3).
#include <cstdlib>
#include <string>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/link/controller_caps.h"
#include "core/params/units.h"
#include "core/program/hood_interlock.h"
#include "job/runner/job_terms.h"
#include "job/runner/send_and_wait.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/points/points.h"
#include "core/base/probe_direction.h"

namespace {

constexpr int32_t kProbe = 30;
constexpr int32_t kMove = 40;
constexpr int32_t kProbeResult = 38;
// After probing the tool leaves the block by at least this much.
constexpr int32_t kMinimumLift_um = 5000;
// The probing move: slowly down until the probe switches.
constexpr int32_t kProbeDistance_um = 999999;

// Where a kind moves each axis; an axis that stays has moves false.
struct TPointTarget {
  bool moves[4] = {};
  int32_t position[4] = {};
};

void Move(TPointTarget& target, int32_t axis, int32_t position) {
  target.moves[axis] = true;
  target.position[axis] = axis == 3 ? position : ClampToWorkArea(axis, position);
}

int32_t ZeroPointZ() { return CorrectZForJobTool(Param(param::UZ)); }

// The lift's Z: TLIFT above the zero point, or above the block after probing.
int32_t LiftZ(bool afterProbing) {
  int64_t z = int64_t{ZeroPointZ()} - Param(param::TLIFT);
  if (afterProbing) z -= Param(param::SURBL);
  return Saturate32(z);
}

const char* Note(int32_t kind) {
  switch (kind) {
    case mpZeroPointXYZ: return "MoveToZeropointXYZ";
    case mpZeroPointXY: return "MoveToZeropointXY";
    case mpZeroPointX: return "MoveToZeropointX";
    case mpZeroPointY: return "MoveToZeropointY";
    case mpZeroPointZ: return "MoveToZeropointZ";
    case mpParkPosition: return "MoveToParkPositionXYZ";
    case mpParkPositionXY: return "MoveToParkPositionXY";
    case mpParkPositionZ: return "MoveToParkPositionZ";
    case mpZeroPoint4: return "MoveToZeroPoint4";
    case mpParkPositionX: return "MoveToParkPositionX";
    case mpParkPositionY: return "MoveToParkPositionY";
    default: return nullptr;
  }
}

TPointTarget Target(int32_t kind, bool afterProbing) {
  TPointTarget target;
  switch (kind) {
    case mpZeroPointXYZ:
      Move(target, 0, Param(param::UX));
      Move(target, 1, Param(param::UY));
      Move(target, 2, ZeroPointZ());
      break;
    case mpZeroPointXY:
      Move(target, 0, Param(param::UX));
      Move(target, 1, Param(param::UY));
      break;
    case mpZeroPointX: Move(target, 0, Param(param::UX)); break;
    case mpZeroPointY: Move(target, 1, Param(param::UY)); break;
    case mpZeroPointZ: Move(target, 2, ZeroPointZ()); break;
    case mpParkPosition:
      Move(target, 0, Param(param::PX));
      Move(target, 1, Param(param::PY));
      Move(target, 2, Param(param::PZ));
      break;
    case mpParkPositionXY:
      Move(target, 0, Param(param::PX));
      Move(target, 1, Param(param::PY));
      break;
    case mpParkPositionZ: Move(target, 2, Param(param::PZ)); break;
    case mpLift: Move(target, 2, LiftZ(afterProbing)); break;
    case mpLiftedZeroPoint:
      Move(target, 0, Param(param::UX));
      Move(target, 1, Param(param::UY));
      Move(target, 2, LiftZ(afterProbing));
      break;
    case mpZeroPoint4: Move(target, 3, Param(param::X4U)); break;
    case mpParkPositionX: Move(target, 0, Param(param::PX)); break;
    case mpParkPositionY: Move(target, 1, Param(param::PY)); break;
    default: break;
  }
  return target;
}

void SetLine(char (&line)[kModeLineSize], const std::string& text) { SetManualLine(line, text.c_str()); }

void BuildLines(const int32_t (&delta)[4]) {
  TManualMode& mode = ManualMode();
  mode.line1[0] = mode.line2[0] = mode.line3[0] = '\0';
  const int32_t dx = delta[0];
  const int32_t dy = delta[1];
  const int32_t dz = delta[2];
  if (dz != 0) {
    // The lift the hood lets through goes at the slow speed.
    const std::string zLine = Format(HoodAllows() ? "$E82,z%d\r" : "$E85,z%d\r", dz);
    const bool up = ZDown(dz) < 0;
    SetLine(up ? mode.line1 : mode.line3, zLine);
  }
  if (dx != 0 && dy != 0) {
    SetLine(mode.line2, Format(std::abs(dx) > std::abs(dy) ? "$E80,x%d,y%d\r" : "$E81,x%d,y%d\r", dx, dy));
  } else if (dx != 0) {
    SetLine(mode.line2, Format("$E80,x%d\r", dx));
  } else if (dy != 0) {
    SetLine(mode.line2, Format("$E81,y%d\r", dy));
  }
  if (delta[3] != 0) SetLine(mode.line3, Format("$E83,u%d\r", delta[3]));
}

void StartProbing(int32_t kind) {
  if (!gProbeAvailable) return;
  // The probe lowers the tool onto the block like any other move.
  if (HoodRefuses()) return;
  TManualMode& mode = ManualMode();
  mode.sentAs = TMotion::Any;
  ProtocolNote("MoveToSurfaceBlock");
  SetLine(mode.line1, Format("$E86,z%d\r", ZDown(kProbeDistance_um)));
  mode.probeKind = kind;
  gManualSubStep = kProbe;
}

}  // namespace

void MoveToPoint(int32_t kind) {
  const int32_t subStep = gManualSubStep;
  if (subStep != msIdle && subStep != kProbeResult && subStep != msOfflineIdle) return;
  TManualMode& mode = ManualMode();
  if (kind >= mpProbeZeroPointZ && kind <= mpProbeToolDepth) {
    StartProbing(kind);
    return;
  }
  if (kind < mpZeroPointXYZ || kind > mpParkPositionY) return;
  const bool afterProbing = mode.probeKind >= mpProbeZeroPointZ;
  const TMotion motion = kind == mpLift && !afterProbing ? TMotion::PanelLift : TMotion::Any;
  if (HoodRefuses(motion)) return;
  // A point is a place on the machine: from a count the controller did not
  // take from its reference or a take-over (it restarted behind a lost link,
  // a homing failed) the move would end elsewhere, and the panel show the
  // point where the machine is not. The lift after probing goes up from the
  // surface just probed, in the count it was probed with: it goes.
  const bool liftOffTheBlock = kind == mpLift && afterProbing;
  if (!gOffline && !gMachineReferenced && !liftOffTheBlock) {
    ProtocolNote("Machine not referenced: point move refused");
    ShowError(kNotReferencedError, 0, nullptr);
    return;
  }
  mode.sentAs = motion;
  if (const char* note = Note(kind)) ProtocolNote(note);
  const TPointTarget target = Target(kind, afterProbing);
  int32_t delta[4] = {};
  for (int32_t axis = 0; axis < 4; ++axis) {
    if (target.moves[axis]) delta[axis] = Saturate32(int64_t{target.position[axis]} - gMachinePos[axis]);
  }
  if (afterProbing && (kind == mpLift || kind == mpLiftedZeroPoint)) {
    // At least 5 mm up, whichever way up is.
    if (ZDown(delta[2]) > -kMinimumLift_um) delta[2] = ZDown(-kMinimumLift_um);
  }
  // The lift height lies below the tool (set above it): with the hood open
  // that is a move toward the work, which the hood refuses like any other.
  if (motion == TMotion::PanelLift && !HoodAllows() && ZDown(delta[2]) > 0) {
    ShowError(kHoodOpenError, 0, nullptr);
    return;
  }
  BuildLines(delta);
  mode.probeKind = 0;
  if (gOffline) {
    for (int32_t axis = 0; axis < 4; ++axis) mode.targets[axis] = Saturate32(int64_t{gMachinePos[axis]} + delta[axis]);
    gManualSubStep = msSimulatedMove;
  } else {
    gManualSubStep = kMove;
  }
}
