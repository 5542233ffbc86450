// SetPoint: the machine position stored as a zero point, park position, Z
// depth or corner of the working area.
#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/base/protocol_trace.h"
#include "core/commands/command_sequencer.h"
#include "core/link/controller_caps.h"
#include "core/params/param_files.h"
#include "core/params/units.h"
#include "core/program/program_flags.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_terms.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/points/point_params.h"
#include "modes/points/points.h"

namespace {

constexpr int32_t kNone = -1;

// A kind that stores axes of the position: the parameter of X, Y, Z and the
// 4th axis (kNone: not stored), and what follows.
struct TPointKind {
  const char* note;
  int32_t params[4];
  bool zeroPointZ;       // the tool shown becomes the reference of the tool lengths; then the lift
  bool clearsResume;     // an interrupted job cannot resume from the old zero point
  bool lifts;            // the tool goes up to the lift height
  bool positionChanged;  // the floating position window shows the workpiece anew
};

constexpr TPointKind kKinds[] = {
    {"SetZeropointXYZ", {param::UX, param::UY, param::UZ, kNone}, true, true, true, true},
    {"SetZeropointXY", {param::UX, param::UY, kNone, kNone}, false, true, false, true},
    {"SetZeropointX", {param::UX, kNone, kNone, kNone}, false, true, false, true},
    {"SetZeropointY", {kNone, param::UY, kNone, kNone}, false, true, false, true},
    {"SetZeropointZ", {kNone, kNone, param::UZ, kNone}, true, true, true, true},
    {"SetParkPosition", {param::PX, param::PY, param::PZ, kNone}, false, false, false, false},
    {"SetZ", {kNone, kNone, kNone, kNone}, false, true, false, false},  // the tool's depth, below
    {"SetMaxZ", {kNone, kNone, param::MZ, kNone}, false, false, true, false},
    {"SetParkPosition", {param::PX, param::PY, kNone, kNone}, false, false, false, false},
    {"SetParkPositionZ", {kNone, kNone, param::PZ, kNone}, false, false, false, false},
    {"SetZeropoint4", {kNone, kNone, kNone, param::X4U}, false, true, false, false},
    {"SetParkPositionX", {param::PX, kNone, kNone, kNone}, false, false, false, false},
    {"SetParkPositionY", {kNone, param::PY, kNone, kNone}, false, false, false, false},
    {"SetWorkpieceArea bl", {kNone, kNone, kNone, kNone}, false, false, false, false},  // below
    {"SetWorkpieceArea ur", {param::MX, param::MY, kNone, kNone}, false, false, false, false},
};

// The area keeps its size and moves its lower-left corner to the position.
void MoveWorkArea() {
  const int32_t x = gMachinePos[0];
  const int32_t y = gMachinePos[1];
  const int64_t maxX = int64_t{Param(param::MX)} - Param(param::NX) + x;
  const int64_t maxY = int64_t{Param(param::MY)} - Param(param::NY) + y;
  StorePointParam(param::NX, x);
  StorePointParam(param::NY, y);
  StorePointParam(param::MX, Saturate32(maxX));
  StorePointParam(param::MY, Saturate32(maxY));
}

void Store(int32_t kind) {
  const TPointKind& point = kKinds[kind];
  if (kind == spToolDepth) {
    // Without a tool 1..10 nothing is stored.
    if (!StoreToolDepth(gMachinePos[2] - int64_t{Param(param::UZ)}, point.note)) return;
  } else {
    ProtocolNote(point.note);
  }
  for (int32_t axis = 0; axis < 4; ++axis) {
    if (point.params[axis] != kNone) StorePointParam(point.params[axis], gMachinePos[axis]);
  }
  if (kind == spAreaLowerLeft) MoveWorkArea();
  if (point.zeroPointZ) {
    StorePointParam(param::WLENR, GetDisplayedTool());
    SetToolLengthBase();
  }
  if (point.clearsResume) ClearJobResumePoint();
  if (point.lifts) MoveToPoint(mpLift);
  if (point.positionChanged) gPositionChanged = 1;
}

}  // namespace

void SetPoint(int32_t kind) {
  if (gManualSubStep != msIdle && gManualSubStep != msOfflineIdle) return;
  if (kind < spZeroPointXYZ || kind > spAreaUpperRight) return;
  Store(kind);
  ShowAllManualPositions();
  gParamsChanged = 1;
  // The point is the manual mode's: its panel and keys set it.
  const TPushScope pushes(StatePusher(psManual));
  if (gParamsOnController) PushCommand(cmdStoreKeptParams);
}
