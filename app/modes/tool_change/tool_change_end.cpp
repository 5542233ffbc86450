// The end of every tool change (sub-steps 7 to 9: the controller's mode back,
// the positions read) and the abort (110 to 113: stop, wait for standstill).
#include "core/base/controller_status.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/commands/command_sequencer.h"
#include "job/runner/job_terms.h"
#include "job/runner/send_and_wait.h"
#include "modes/shared/mode_windows.h"
#include "modes/tool_change/tool_change.h"
#include "modes/tool_change/tool_change_steps.h"

void RunEndStep(int32_t subStep) {
  TModeSteps& steps = ToolChangeSteps();
  switch (subStep) {
    case kToolChangeEnd:
      if (gToolChangeRequest <= tcJobMeasureBase) ModeWindows().SetToolWindowRunning(false);
      // A time-out inside a job's measurement ends it with its window open.
      ToolMeasureProgress().Close();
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
      steps.GoTo(111);
      return;
    // The stop's wait for standstill asks at once, then every 150 ms while
    // the machine moves, each reply under the watchdog: one that never comes
    // stops the machine once more and ends the change (error 100).
    case 111:
      if (!steps.AwaitReply()) return;
      steps.ClearAndSend("@X\r");
      steps.GoTo(112);
      return;
    case 112:
    case 113:
      if (steps.AwaitStandstill(113, 112)) steps.GoTo(kToolChangeEnd);
      return;
    default: return;
  }
}
