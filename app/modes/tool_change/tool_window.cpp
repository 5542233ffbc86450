// The tool-change window's logic: its start, its end and its clicks.
#include "modes/tool_change/tool_window.h"

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/commands/command_sequencer.h"
#include "core/link/controller_caps.h"
#include "core/program/hood_interlock.h"
#include "core/program/program_flags.h"
#include "core/seams/ui_texts.h"
#include "core/seams/windows.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_terms.h"
#include "job/runner/send_and_wait.h"
#include "modes/tool_change/tool_change.h"

uint8_t gToolWindowShown = 0;

namespace {

constexpr int32_t kColletQuestion = 61;    // UI text table 6, "Spannzange bedienen ?"
constexpr int32_t kHomingQuestion = 20;    // "Zuerst Referenzfahrt durchführen..."
constexpr int32_t kAnswerYes = 1;
constexpr int32_t kAnswerNo = 7;

// The question window TFrage, with psQuestion on the stack while it is open.
int32_t Ask(int32_t text) {
  const bool pushed = PushState(psQuestion);
  const int32_t answer = Windows().AskQuestion(UiText(6, text));
  if (pushed) StateStackOp(soPop);
  return answer;
}

void SwitchCollet() {
  const int32_t state = gProgramState;
  if (state != psIdle && state != psFileLoaded) return;
  // Asked first when the click would open the collet.
  if ((gToolClamped != 0) == (Param(param::SZDZ) != 0)) {
    ProtocolNote("Set molette output");
    if (Ask(kColletQuestion) != kAnswerYes) return;
  }
  PushCommand(cmdCollet);
}

// The request code of a control, with its trace note.
int32_t RequestCode(TToolControl control, int32_t tool) {
  switch (control) {
    case TToolControl::Select:
      ProtocolNote(Format("Select Tool %d", tool).c_str());
      return tool;
    case TToolControl::Grab:
      ProtocolNote(Format("Grab Tool %d", tool).c_str());
      return tcGrabBase + tool;
    case TToolControl::Measure:
      ProtocolNote(Format("Meas. Tool %d", tool).c_str());
      return tcMeasureBase + tool;
    default:
      ProtocolNote("Release Tool");
      return 0;
  }
}

bool UsesMachine(int32_t code) {
  const bool changerCode = code == 0 || (code > tcGrabBase && code <= tcGrabBase + 10);
  const bool measureCode = code > tcMeasureBase && code <= tcMeasureBase + 10;
  return (gToolChangerPresent && changerCode) || (gToolSensorAvailable && measureCode);
}

// The change pushed, then what it changes to: the window is opened at rest
// and stays usable when something starts underneath (the controller's start
// signal starts a job), and a change refused above that changes nothing.
bool PushChange(int32_t code) {
  if (!PushState(psToolChange)) return false;
  const bool measure = code > tcMeasureBase && code <= tcMeasureBase + 10;
  if (!gToolChangerPresent && measure) SetActiveTool(code - tcMeasureBase);
  gToolChangeRequest = code == 0 ? tcRelease : code;
  return true;
}

// Without homing the tool change takes the controller's positions as they are.
void PushWithoutHoming(int32_t code) {
  if (PushChange(code)) PushCommand(cmdTakeOverPositions);
}

// With the hood open the change is refused before the homing question, so
// that the operator is not asked for a change that cannot begin.
void StartChange(int32_t code) {
  if (HoodRefuses()) return;
  if (gMachineReferenced || gOffline) {
    PushChange(code);
    return;
  }
  if (!gHasReferenceSwitches) {
    ProtocolNote("No reference switches");
    PushWithoutHoming(code);
    return;
  }
  switch (Ask(kHomingQuestion)) {
    case kAnswerYes:
      if (PushChange(code)) StateStackOp(soPush, psHoming);
      return;
    case kAnswerNo:
      ProtocolNote("Reject reference move");
      PushWithoutHoming(code);
      return;
    default: return;
  }
}

}  // namespace

TToolWindowStart ToolWindowCreated(bool mainColletEnabled) {
  TToolWindowStart start;
  start.measureEnabled = gToolSensorAvailable != 0;
  start.colletEnabled = mainColletEnabled;
  start.colletDown = mainColletEnabled && gToolClamped == 0;
  ResetToolChangeSetup();
  gToolWindowShown = 1;
  ProtocolNote("Tool select dialog");
  return start;
}

void ToolWindowClosed() {
  gToolWindowShown = 0;
  if (gParamsChanged && gParamsOnController) PushCommand(cmdStoreKeptParams);
  ProtocolNote("Tool select dialog end");
}

void ToolWindowClick(TToolControl control, int32_t tool, bool stopEnabled) {
  const bool toolControl = control == TToolControl::Select || control == TToolControl::Grab ||
                           control == TToolControl::Measure;
  if (toolControl && (tool < 1 || tool > 10)) return;
  if (gOffline) {
    const bool picksTool = control == TToolControl::Select || control == TToolControl::Grab;
    SetActiveTool(picksTool ? tool : 0);
    return;
  }
  if (stopEnabled) return;
  if (control == TToolControl::Collet) {
    SwitchCollet();
    return;
  }
  const int32_t code = RequestCode(control, tool);
  if (!UsesMachine(code)) {
    SetActiveTool(ReduceTool(code));
    return;
  }
  StartChange(code);
}
