// The tool change's state, its step dispatch, and what the operator, the hood
// and the display timer ask of it.
#include "core/base/state_requests.h"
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
// A time-out in any sub-step stops the machine first: the changer's and the
// probe's moves run beside the waits.
TModeSteps gSteps(gToolChangeStep, kToolChangeEnd, [](int32_t) { return true; });
TLineList gSetupList(gSetupLines, gSetupLineIndex);
TModeProgress gProgress(TModeWindow::ToolMeasure, gRun.showProgress);

bool MeasuresInJob(int32_t subStep) { return subStep >= 80 && subStep <= 97; }

struct SubStepRange {
  int32_t first;
  int32_t last;
  void (*run)(int32_t subStep);
};
// Which group owns which sub-steps; numbers without an action do nothing.
constexpr SubStepRange kSubStepRanges[] = {
    {0, 2, RunSetupStep},    {6, 6, RunSetupStep},     {7, 9, RunEndStep},     {10, 15, RunSlotStep},
    {30, 35, RunSlotStep},   {50, 76, RunMeasureStep}, {80, 106, RunMeasureStep}, {110, 112, RunEndStep},
    {150, 151, RunSetupStep},
};

}  // namespace

TToolChangeRun& ToolChangeRun() { return gRun; }
TModeSteps& ToolChangeSteps() { return gSteps; }
TModeProgress& ToolMeasureProgress() { return gProgress; }
TLineList& ToolSetupLines() { return gSetupList; }

void ToolChangeStep() {
  const int32_t subStep = gToolChangeStep;
  for (const SubStepRange& range : kSubStepRanges) {
    if (subStep >= range.first && subStep <= range.last) {
      range.run(subStep);
      return;
    }
  }
}

void AbortToolChange() {
  if (MeasuresInJob(gToolChangeStep)) {
    gProgress.Close();
    CancelJob();
  }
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
