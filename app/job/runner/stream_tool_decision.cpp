// The tool decision the element streams share.
#include "job/runner/stream_tool_decision.h"

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/params/macro_file.h"
#include "job/load/job_stream.h"
#include "job/runner/job_terms.h"
#include "job/runner/runner_state.h"
#include "job/runner/job_runner.h"

namespace {

constexpr int32_t kChangerMode = 4;          // WW: the changer changes the tool
constexpr int32_t kOwnChangeMode = 3;        // WW: the operator changes it without a dialog

// An element with no tool to change to: the stream goes on, or the changer
// puts the tool away after the machine has moved.
void WithoutTool(const TStreamKind& stream, const TRunnerElement& c) {
  TJobRunner& r = gRunner;
  if (stream.everyElementToToolState) {
    gJobState = stream.toolState;
  } else if (ChangerWorks() && r.moved) {
    gJobState = jsChanger;  // the changer puts the tool away
    r.fullMove = true;
  } else {
    gJobState = c.penUp && c.e.type != etSpindle ? stream.toolState : stream.streamState;
  }
}

}  // namespace

void DecideTool(const TStreamKind& stream) {
  TJobRunner& r = gRunner;
  const TRunnerElement& c = r.current;
  const int32_t mode = Param(param::WW);
  if (gActiveTool == gDisplayedTool || !c.HasTarget()) {
    const bool backToStream = !stream.everyElementToToolState && c.e.type == etSpindle;
    gJobState = backToStream ? stream.streamState : stream.toolState;
    return;
  }
  if (gActiveTool < 1) {
    WithoutTool(stream, c);
    return;
  }
  bool changes = true;  // the tool the runner cuts with is another from now on
  switch (mode) {
    case 1:
    case 2:
      gJobState = jsManualChange;
      break;
    case kOwnChangeMode:
      if (stream.standstillBeforeOwnChange) {
        r.returnState = stream.toolState;
        gJobState = jsStandstill;
      } else {
        gJobState = stream.toolState;
      }
      break;
    case kChangerMode:
      if (gToolChangerPresent) {
        gJobState = jsChanger;
        break;
      }
      [[fallthrough]];
    default:
      gActiveTool = gDisplayedTool != 0 ? gDisplayedTool : 1;
      gJobState = stream.toolState;
      changes = false;
      break;
  }
  r.fullMove = true;
  const bool spindleAllowed = !stream.spindleOnlyWithDI || Param(param::DI) == 1;
  if (!ToolChangeMode() && ToolParam(param::WD1, gActiveTool) != 0 && spindleAllowed) {
    const int32_t value = ToolSpindleValue(gActiveTool);
    if (value != r.spindleValue) {
      r.spindleValue = value;
      SendSpindleStart(value);
    }
  }
  // Passes count per path of one tool. Without a change the path goes on
  // with the same tool: restarting its passes there would send a path whose
  // elements name another tool back to its start for ever.
  if (stream.restartsPasses && changes) {
    r.passIndex = 0;
    MarkJobElement(0);
  }
  if (!ToolChangeMode()) RunMacroIfDefined(kAfterToolChangeMacro);
}
