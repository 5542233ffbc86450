// The end of every tool change (sub-steps 7 to 9: the controller's mode back,
// the positions read), the abort (110 to 113: stop, wait for standstill) and
// the change given up (114).
#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/commands/command_sequencer.h"
#include "core/link/link_loss.h"
#include "core/link/motion_stop.h"
#include "job/runner/job_terms.h"
#include "job/runner/send_and_wait.h"
#include "modes/shared/mode_windows.h"
#include "modes/tool_change/tool_change.h"
#include "modes/tool_change/tool_change_steps.h"

namespace {

// The stop's wait for standstill.
constexpr TStandstillWait kStopWait{113, 112, true};

void CloseWindows() {
  if (gToolChangeRequest <= tcJobMeasureBase) ModeWindows().SetToolWindowRunning(false);
  // A time-out inside a job's measurement ends it with its window open.
  ToolMeasureProgress().Close();
}

// A machine that does not come to a stand after the stop, given up by the
// stop's wait (stopped once more, no longer referenced): the tools of a
// release or grab it stopped are put back; the change ends without the
// controller's mode, which a moving machine refuses.
void GiveUp() {
  ProtocolNote("Tool change given up");
  if (ToolChangeRun().slotMoveStopped) PutToolsBack();
  CloseWindows();
  ToolChangeSteps().GoTo(9);
}

// The stop's wait for standstill (TModeSteps::AwaitStandstill): its TOB
// and a Stop asked for again give the change up.
void AwaitStandstillAfterStop() {
  switch (ToolChangeSteps().AwaitStandstill(kStopWait.pause, kStopWait.reply)) {
    case TStandstill::Stands: ToolChangeSteps().GoTo(kToolChangeEnd); return;
    case TStandstill::GivenUp: GiveUp(); return;
    default: return;
  }
}

}  // namespace

void RunEndStep(int32_t subStep) {
  TModeSteps& steps = ToolChangeSteps();
  switch (subStep) {
    case kToolChangeEnd:
      CloseWindows();
      // After a broken link there is no mode to restore and nothing to read:
      // the change ends instead of starting over offline.
      if (gOffline) {
        steps.GoTo(9);
        return;
      }
      steps.ClearAndSend(Format("@M%d\r", ToolChangeRun().modeToRestore));
      steps.GoTo(8);
      return;
    case 8:
      if (!steps.AwaitReply()) return;
      steps.GoTo(9);
      PushCommand(cmdReadAllPositions);
      return;
    case 9:
      gToolChangeStep = 0;
      StateStackOp(soPop);
      gToolChangeRequest = 0;
      return;
    case kToolChangeAbort:
      steps.ClearAndSend("@B\r");
      steps.StopSent(kStopWait);
      steps.GoTo(111);
      return;
    // The stop's wait for standstill asks at once, then every 150 ms while
    // the machine moves, each reply under the watchdog: one that never comes
    // stops the machine once more and ends the change (error 100); a machine
    // still moving TOB after the stop, or a Stop asked for again, gives the
    // change up.
    case 111:
      if (steps.StopGivenUp()) {
        GiveUp();
        return;
      }
      if (!steps.AwaitReply()) return;
      steps.ClearAndSend("@X\r");
      steps.GoTo(112);
      return;
    case 112:
    case kToolChangeAbortLast: AwaitStandstillAfterStop(); return;
    case kToolChangeGiveUp:
      StopWhateverMoves();
      gMachineReferenced = 0;
      GiveUp();
      return;
    default: return;
  }
}
