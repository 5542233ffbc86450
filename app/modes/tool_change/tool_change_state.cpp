// The tool change's state, its step dispatch, and what the operator, the hood
// and the display timer ask of it.
#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/state_requests.h"
#include "core/link/controller_caps.h"
#include "core/link/serial_link.h"
#include "job/runner/job_runner.h"
#include "job/runner/macros/macro_executor.h"
#include "modes/tool_change/tool_change.h"
#include "modes/tool_change/tool_change_steps.h"

int32_t gToolChangeStep = 0;

namespace {

// 16 set-up lines at most and the empty slot that ends them.
constexpr int32_t kSetupLineCount = 17;
char gSetupLines[kSetupLineCount][kModeLineSize] = {};
int32_t gSetupLineIndex = 0;

TToolChangeRun gRun;
// Only the change not begun stands: the changer's and the probe's moves run
// beside every wait.
constexpr TSubStepRange kStanding[] = {{0, 0}};
// The waits for standstill: before a slot is read (release, grab), before
// the sensor is read (from the window, in a job), and the stop's.
constexpr TStandstillWait kWaits[] = {{14, 15}, {34, 35}, {52, 53}, {82, 83}, {113, 112, true}};
TModeSteps gSteps(gToolChangeStep, kToolChangeEnd, kStanding, TMotionStopLines::Halt, kWaits);
TLineList gSetupList(gSetupLines, gSetupLineIndex);
TModeProgress gProgress(TModeWindow::ToolMeasure, gRun.showProgress);

// Inside a job: the measurement's sub-steps, the fast approach (100 to 106)
// included.
bool MeasuresInJob(int32_t subStep) { return subStep >= 80 && subStep <= 106; }

// A release (12 to 15) or a grab (32 to 35) whose slot move has gone out.
bool MovesToASlot(int32_t subStep) { return (subStep >= 12 && subStep <= 15) || (subStep >= 32 && subStep <= 35); }

// The end (7 to 9) and the stop (110 to 114) are on their way already.
bool Ending(int32_t subStep) {
  return (subStep >= 7 && subStep <= 9) || (subStep >= kToolChangeAbort && subStep <= kToolChangeGiveUp);
}

// Limit switches and a machine that is not ready: the controller has stopped
// and the machine is no longer referenced.
bool StopsOnLimit(int32_t error) { return error == 14 || (error >= 32 && error <= 39) || error == 62 || error == 63; }

// Any controller error ends the change: shown as 200 + n, the machine
// stopped and standing before the controller's mode is put back; the tool
// of a slot move that did not finish is not taken as changed, and a job
// whose tool was being measured is cancelled.
void TakeControllerError() {
  const int32_t error = gControllerError;
  gControllerError = 0;
  const int32_t subStep = gToolChangeStep;
  if (StopsOnLimit(error)) {
    SendCommand(Link(), "@S\r");
    gMachineReferenced = 0;
  }
  ShowError(kControllerErrorBase + error, 0, nullptr);
  if (Ending(subStep)) return;
  if (MovesToASlot(subStep)) PutToolsBack();
  AbortToolChange();
}

struct SubStepRange {
  int32_t first;
  int32_t last;
  void (*run)(int32_t subStep);
};
// Which group owns which sub-steps; numbers without an action do nothing.
constexpr SubStepRange kSubStepRanges[] = {
    {0, 2, RunSetupStep},    {6, 6, RunSetupStep},     {7, 9, RunEndStep},     {10, 15, RunSlotStep},
    {30, 35, RunSlotStep},   {50, 76, RunMeasureStep}, {80, 106, RunMeasureStep}, {110, 114, RunEndStep},
    {150, 151, RunSetupStep},
};

}  // namespace

TToolChangeRun& ToolChangeRun() { return gRun; }

void PutToolsBack() {
  const TToolChangeRun& run = gRun;
  if (GetActiveTool() != run.activeToolBefore) SetActiveTool(run.activeToolBefore);
  if (GetDisplayedTool() != run.displayedToolBefore) SetDisplayedTool(run.displayedToolBefore);
}
TModeSteps& ToolChangeSteps() { return gSteps; }
TModeProgress& ToolMeasureProgress() { return gProgress; }
TLineList& ToolSetupLines() { return gSetupList; }

void ToolChangeStep() {
  const int32_t subStep = gToolChangeStep;
  for (const SubStepRange& range : kSubStepRanges) {
    if (subStep >= range.first && subStep <= range.last) {
      range.run(subStep);
      break;
    }
  }
  TakeToolChangeControllerError();
}

void TakeToolChangeControllerError() {
  // A change that has just ended leaves the error to the state below it.
  if (gControllerError != 0 && gToolChangeStep != 0) TakeControllerError();
}

void AbortToolChange() {
  const int32_t subStep = gToolChangeStep;
  // Asked for again while the stop waits for a machine that does not come to
  // a stand: the stop's wait gives the change up rather than the stop
  // started over.
  if (subStep >= kToolChangeAbort && subStep <= kToolChangeGiveUp) {
    gSteps.StopAgain();
    return;
  }
  if (MeasuresInJob(subStep)) {
    gProgress.Close();
    CancelJob();
  }
  gRun.slotMoveStopped = MovesToASlot(subStep);
  gToolChangeStep = kToolChangeAbort;
  CancelMacro();
}

void ShowToolChangeProgress() { gProgress.Show(); }

int32_t CurrentChangeTool() { return gRun.changeTool; }

void ToolChangeWatchdog(int32_t timeout_ms) { gSteps.Watchdog(timeout_ms); }

void ResetToolChangeSetup() { gRun.speedLinesSent = false; }

void ResetToolChange() {
  gToolChangeStep = 0;
  gSetupList.Clear();
  gProgress.Reset();
  gSteps.Reset();
  gRun = TToolChangeRun{};
}
