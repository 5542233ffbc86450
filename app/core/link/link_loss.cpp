// The stop on the loss of the link.
#include "core/link/link_loss.h"

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/state_stack.h"
#include "core/link/motion_stop.h"
#include "core/seams/job_control.h"
#include "core/seams/mode_control.h"

namespace {

uint32_t gHeldTickStops = 0;

constexpr int32_t kStandingProgramStates[] = {psIdle, psFileLoaded, psJoystickCalibrate, psTeachIn, psMachineType};

// Whether the state at `depth` (core/base/state_stack.h) may be moving.
bool MotionMayRunAt(int32_t depth) {
  const int32_t state = StateAtDepth(depth);
  if (state < 0 || StandingProgramState(state)) return false;
  if (state == psJob) return JobControl().MayMove(psJob);
  // A macro's own steps, and the motion of the state it serves (a tool
  // change's or a homing's move goes on while their macro runs).
  if (state == psMacro) return JobControl().MayMove(psMacro) || MotionMayRunAt(depth - 1);
  return ModeControl().MayMove(state);
}

}  // namespace

bool StandingProgramState(int32_t state) {
  for (int32_t standing : kStandingProgramStates) {
    if (state == standing) return true;
  }
  return false;
}

bool MotionMayRun() {
  const int32_t owner = MotionOwnerDepth();
  return owner >= 0 && MotionMayRunAt(owner);
}

bool StopOnLinkLoss() {
  const int32_t owner = MotionOwnerDepth();
  if (owner < 0 || !MotionMayRunAt(owner)) return false;
  const int32_t state = StateAtDepth(owner);
  const int32_t served = StateAtDepth(owner - 1);
  // A running job stops as a whole, also below its macro (which it cancels).
  if (state == psJob || (state == psMacro && served == psJob && MotionMayRunAt(owner - 1))) {
    JobControl().StopJobOnLinkLoss();
    return true;
  }
  StopWhateverMoves(state == psJoystickMove ? TMotionStopLines::ZeroSpeeds : TMotionStopLines::Halt);
  // The mode under a macro ends its own wait; a macro of its own ends.
  if (state == psMacro && served != psToolChange && served != psHoming) JobControl().CancelMacro();
  return false;
}

void StopUnderHeldTick() {
  if (!MotionMayRun()) return;
  const int32_t state = StateAtDepth(MotionOwnerDepth());
  StopWhateverMoves(state == psJoystickMove ? TMotionStopLines::ZeroSpeeds : TMotionStopLines::Halt);
  ++gHeldTickStops;
}

uint32_t HeldTickStops() { return gHeldTickStops; }

bool TakeLinkOffline() {
  const bool jobReports = StopOnLinkLoss();
  GoOffline();
  return jobReports;
}

void ReportLinkBroken() {
  if (TakeLinkOffline()) return;
  ShowError(kLinkBrokenError, 0, nullptr);
}
