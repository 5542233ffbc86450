// SetPoint: the machine position stored as a zero point, park position, Z
// depth or corner of the working area.
#include "core/base/controller_status.h"
#include "core/base/param_table.h"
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

// The zero point Z was set: the tool shown is the reference of the tool lengths.
void TakeReferenceTool() {
  StorePointParam(param::WLENR, GetDisplayedTool());
  SetToolLengthBase();
}

void Store(int32_t kind) {
  const int32_t x = gMachinePos[0];
  const int32_t y = gMachinePos[1];
  const int32_t z = gMachinePos[2];
  switch (kind) {
    case spZeroPointXYZ:
      ProtocolNote("SetZeropointXYZ");
      StorePointParam(param::UX, x);
      StorePointParam(param::UY, y);
      StorePointParam(param::UZ, z);
      TakeReferenceTool();
      ClearJobResumePoint();
      MoveToPoint(mpLift);
      gPositionChanged = 1;
      return;
    case spZeroPointXY:
      ProtocolNote("SetZeropointXY");
      StorePointParam(param::UX, x);
      StorePointParam(param::UY, y);
      ClearJobResumePoint();
      gPositionChanged = 1;
      return;
    case spZeroPointX:
      ProtocolNote("SetZeropointX");
      StorePointParam(param::UX, x);
      ClearJobResumePoint();
      gPositionChanged = 1;
      return;
    case spZeroPointY:
      ProtocolNote("SetZeropointY");
      StorePointParam(param::UY, y);
      ClearJobResumePoint();
      gPositionChanged = 1;
      return;
    case spZeroPointZ:
      ProtocolNote("SetZeropointZ");
      StorePointParam(param::UZ, z);
      TakeReferenceTool();
      ClearJobResumePoint();
      MoveToPoint(mpLift);
      gPositionChanged = 1;
      return;
    case spParkPosition:
      ProtocolNote("SetParkPosition");
      StorePointParam(param::PX, x);
      StorePointParam(param::PY, y);
      StorePointParam(param::PZ, z);
      return;
    case spToolDepth:
      if (!StoreToolDepth(z - int64_t{Param(param::UZ)}, "SetZ")) return;
      ClearJobResumePoint();
      return;
    case spMaxDepth:
      ProtocolNote("SetMaxZ");
      StorePointParam(param::MZ, z);
      MoveToPoint(mpLift);
      return;
    case spParkPositionXY:
      ProtocolNote("SetParkPosition");
      StorePointParam(param::PX, x);
      StorePointParam(param::PY, y);
      return;
    case spParkPositionZ:
      ProtocolNote("SetParkPositionZ");
      StorePointParam(param::PZ, z);
      return;
    case spZeroPoint4:
      ProtocolNote("SetZeropoint4");
      StorePointParam(param::X4U, gMachinePos[3]);
      ClearJobResumePoint();
      return;
    case spParkPositionX:
      ProtocolNote("SetParkPositionX");
      StorePointParam(param::PX, x);
      return;
    case spParkPositionY:
      ProtocolNote("SetParkPositionY");
      StorePointParam(param::PY, y);
      return;
    case spAreaLowerLeft: {
      // The area keeps its size and moves its lower-left corner here.
      ProtocolNote("SetWorkpieceArea bl");
      const int64_t maxX = int64_t{Param(param::MX)} - Param(param::NX) + x;
      const int64_t maxY = int64_t{Param(param::MY)} - Param(param::NY) + y;
      StorePointParam(param::NX, x);
      StorePointParam(param::NY, y);
      StorePointParam(param::MX, Saturate32(maxX));
      StorePointParam(param::MY, Saturate32(maxY));
      return;
    }
    case spAreaUpperRight:
      ProtocolNote("SetWorkpieceArea ur");
      StorePointParam(param::MX, x);
      StorePointParam(param::MY, y);
      return;
    default: return;
  }
}

}  // namespace

void SetPoint(int32_t kind) {
  if (gManualSubStep != msIdle && gManualSubStep != msOfflineIdle) return;
  if (kind < spZeroPointXYZ || kind > spAreaUpperRight) return;
  Store(kind);
  ShowAllManualPositions();
  gParamsChanged = 1;
  if (gParamsOnController) PushCommand(cmdStoreKeptParams);
}
