// The stop on the loss of the link.
#include "core/link/link_loss.h"

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/state_stack.h"
#include "core/link/motion_stop.h"
#include "core/seams/job_control.h"
#include "core/seams/mode_control.h"

namespace {

// The state whose motion a lost link must stop, and the state it serves (the
// one below it). A command chain owns no motion: pushed above a job or a
// macro (a spindle switch, an override, a position read), it runs while their
// moves go on, so the state below it answers.
struct TMotionOwner {
  int32_t state;
  int32_t served;
};

TMotionOwner MotionOwner() {
  int32_t below = gStateDepth;
  int32_t state = gProgramState;
  while (state == psCommand && below > 0) state = gStateStack[--below];
  return {state, below > 0 ? gStateStack[below - 1] : state};
}

}  // namespace

bool MotionMayRun(int32_t state) {
  if (state == psJob || state == psMacro) return JobControl().MayMove(state);
  return ModeControl().MayMove(state);
}

bool MotionMayRun() { return MotionMayRun(MotionOwner().state); }

void StopOnLinkLoss() {
  const auto [state, served] = MotionOwner();
  if (!MotionMayRun(state)) return;
  if (state == psJob) {
    JobControl().StopJobOnLinkLoss();
    return;
  }
  if (state == psMacro) {
    if (served == psJob) {
      JobControl().StopJobOnLinkLoss();
    } else if (served == psToolChange || served == psHoming) {
      // The mode under the macro ends its own wait; only the motion stops here.
      StopWhateverMoves();
    } else {
      JobControl().CancelMacro();
    }
    return;
  }
  StopWhateverMoves(state == psJoystickMove ? TMotionStopLines::ZeroSpeeds : TMotionStopLines::Halt);
}

void LoseLink() {
  StopOnLinkLoss();
  GoOffline();
}

void ReportLinkBroken() {
  StopOnLinkLoss();
  ShowError(kLinkBrokenError, 0, nullptr);
}
