// The start of a tool change: the set-up lines (sub-steps 0 to 2), the
// decision what to do with the tool in the spindle (6) and the macros that
// bracket an automatic change (150, 151).
#include <algorithm>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/link/controller_caps.h"
#include "core/link/reply_fields.h"
#include "core/link/reply_parser.h"
#include "core/params/macro_file.h"
#include "job/runner/job_terms.h"
#include "job/runner/send_and_wait.h"
#include "modes/tool_change/tool_change.h"
#include "modes/tool_change/tool_change_steps.h"

namespace {

// First sub-steps of the groups Decide hands over to. Each must lie in a range of kSubStepRanges,
// since a number outside them runs nothing and the change would stay there.
constexpr int32_t kRelease = 10;
constexpr int32_t kGrab = 30;
constexpr int32_t kMeasure = 50;
constexpr int32_t kMeasureInJob = 80;
constexpr int32_t kBeforeChange = 150;
constexpr int32_t kAfterChange = 151;
constexpr int32_t kHighestMode = 9;
// The change's moves run at a fifth of the speed while they start.
constexpr int32_t kStartSpeedDivisor = 5;

// At most 16 lines: the mode query, "@M0", six axis speeds, two Z speeds, two for the fourth axis
// and the last four. gSetupLines has room for these and the empty slot that ends them. "@M" must
// stay first, because sub-step 2 knows its reply by index 0.
void FillSetupLines() {
  TToolChangeRun& run = ToolChangeRun();
  TLineList& lines = ToolSetupLines();
  lines.Clear();
  lines.Append("@M\r");
  if (!run.speedLinesSent) {
    lines.Append("@M0\r");
    for (int32_t axis = 0; axis < 3; ++axis) {
      const int32_t speed = std::min(Param(param::GMX + axis), Param(param::GEX + axis));
      lines.Append(Format("#G%d,%d\r", 1 + axis, speed));
      lines.Append(Format("#G%d,%d\r", 4 + axis, speed / kStartSpeedDivisor));
    }
    lines.Append(Format("#G86,%d\r", Param(param::GM2Z)));
    lines.Append(Format("#G92,%d\r", Param(param::GR1Z)));
    if (gHas4thAxis) {
      lines.Append(Format("#G7,%d\r", Param(param::X4GE)));
      lines.Append(Format("#G8,%d\r", Param(param::X4GE) / kStartSpeedDivisor));
    }
    // Stays set across changes, so later ones send only five lines until ResetToolChangeSetup
    // clears it.
    run.speedLinesSent = true;
  }
  lines.Append("@PX\r");
  lines.Append("@PY\r");
  lines.Append("@PZ\r");
  lines.Append("@M2\r");
}

// Sub-step 6: what to do with the tool t in the spindle for the request.
void Decide() {
  // Runs again after each release, grab and bracket macro, and judges afresh by the displayed
  // tool. Request 35 with tool 2 displayed goes 150, 6, 10 to 15, 6 with no tool, 30 to 35, 6 with
  // tool 5, 151, 6, 7.
  TToolChangeRun& run = ToolChangeRun();
  TModeSteps& steps = ToolChangeSteps();
  const int32_t request = gToolChangeRequest;
  const int32_t t = GetDisplayedTool();
  const bool changer = gToolChangerPresent != 0;
  // Macro 12 gets its turn only if sub-step 150 was passed; 151 clears the flag, so the next pass
  // reaches 7 instead of looping.
  const int32_t end = run.beforeMacroRun ? kAfterChange : kToolChangeEnd;
  // Before the first move of an automatic change macro 11 runs.
  auto change = [&](int32_t tool, int32_t next) {
    run.changeTool = tool;
    steps.GoTo(run.beforeMacroRun ? next : kBeforeChange);
  };
  run.changeTool = t;
  if (request > tcMeasureBase && request <= tcMeasureBase + 10) {
    const int32_t n = request - tcMeasureBase;
    if (t == 0 && changer) {
      change(n, kGrab);
    } else if (n != t && changer) {
      change(t, kRelease);
    } else {
      steps.GoTo(gToolSensorAvailable ? kMeasure : end);
    }
  } else if (request == tcRelease) {
    if (t != 0 && changer) {
      change(t, kRelease);
    } else {
      steps.GoTo(end);
    }
  } else if (request > tcGrabBase && request <= tcGrabBase + 10) {
    const int32_t n = request - tcGrabBase;
    if (t == 0 && changer) {
      change(n, kGrab);
    } else if (n != t && changer) {
      change(t, kRelease);
    } else {
      steps.GoTo(end);
    }
  } else if (request > tcJobMeasureBase && request <= tcJobMeasureBase + 10) {
    // The request's number only selects this branch; the tool measured is the active one.
    run.changeTool = GetActiveTool();
    steps.GoTo(kMeasureInJob);
  } else {
    steps.GoTo(end);
  }
}

}  // namespace

void RunSetupStep(int32_t subStep) {
  TToolChangeRun& run = ToolChangeRun();
  TModeSteps& steps = ToolChangeSteps();
  TLineList& lines = ToolSetupLines();
  switch (subStep) {
    case 0:
      run.beforeMacroRun = false;
      steps.Reset();
      steps.Watchdog(0);
      gReplyArrived = 0;
      FillSetupLines();
      steps.GoTo(1);
      return;
    case 1: lines.SendCurrent(steps, 2); return;
    case 2: {
      // Read before AdvanceOnReply, which may move the index on to the next line.
      const bool modeQuery = lines.Index() == 0;
      if (!lines.AdvanceOnReply(steps, 1, kToolChangeDecision)) return;
      // Kept within 0 to 9, so a 12 becomes 9; RunEndStep sends this mode back in "@M%d".
      if (modeQuery) run.modeToRestore = std::clamp(ModeFromReply(LastReply()), 0, kHighestMode);
      return;
    }
    case kToolChangeDecision: Decide(); return;
    case kBeforeChange:
      run.beforeMacroRun = true;
      // Set before the macro starts, so the change goes on in 6 with or without a macro defined.
      steps.GoTo(kToolChangeDecision);
      RunMacroIfDefined(kBeforeToolChangeMacro);
      return;
    case kAfterChange:
      run.beforeMacroRun = false;
      steps.GoTo(kToolChangeDecision);
      RunMacroIfDefined(kAfterToolChangeMacro);
      return;
    default: return;
  }
}
