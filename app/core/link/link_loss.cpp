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

// A command chain or a question window owns no motion.
bool OwnsNoMotion(int32_t state) { return state == psCommand || state == psQuestion; }

// The program state `level` places below the current one (0: the current
// one); -1 below the bottom of the stack.
int32_t StateBelow(int32_t level) {
  if (level == 0) return gProgramState;
  const int32_t index = gStateDepth - level;
  return index >= 0 && index < kStateStackSize ? gStateStack[index] : -1;
}

// The level of the state whose motion a lost link must stop: the current
// one, or below command chains and questions the state they were pushed
// above; -1 when there is none (nothing moves then).
int32_t OwnerLevel() {
  int32_t level = 0;
  while (OwnsNoMotion(StateBelow(level))) ++level;
  return StateBelow(level) < 0 ? -1 : level;
}

bool MotionMayRunAt(int32_t level) {
  const int32_t state = StateBelow(level);
  if (state < 0 || StandingProgramState(state)) return false;
  if (state == psJob) return JobControl().MayMove(psJob);
  // A macro's own steps, and the motion of the state it serves (a tool
  // change's or a homing's move goes on while their macro runs).
  if (state == psMacro) return JobControl().MayMove(psMacro) || MotionMayRunAt(level + 1);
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
  const int32_t owner = OwnerLevel();
  return owner >= 0 && MotionMayRunAt(owner);
}

bool StopOnLinkLoss() {
  const int32_t owner = OwnerLevel();
  if (owner < 0 || !MotionMayRunAt(owner)) return false;
  const int32_t state = StateBelow(owner);
  const int32_t served = StateBelow(owner + 1);
  // A running job stops as a whole, also below its macro (which it cancels).
  if (state == psJob || (state == psMacro && served == psJob && MotionMayRunAt(owner + 1))) {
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
  const int32_t state = StateBelow(OwnerLevel());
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
