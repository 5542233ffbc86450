// The stop on the loss of the link.
#include "core/link/link_loss.h"

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/state_stack.h"
#include "core/link/motion_stop.h"
#include "core/seams/job_control.h"
#include "core/seams/mode_control.h"

bool MotionMayRun(int32_t state) {
  if (state == psJob || state == psMacro) return JobControl().MayMove(state);
  return ModeControl().MayMove(state);
}

bool MotionMayRun() { return MotionMayRun(StateStackOp(soGet)); }

void StopOnLinkLoss() {
  const int32_t state = StateStackOp(soGet);
  if (!MotionMayRun(state)) return;
  if (state == psJob) {
    JobControl().StopJobOnLinkLoss();
    return;
  }
  if (state == psMacro) {
    const int32_t served = StateStackOp(soPeek);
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
