// Releasing the tool in the spindle into its slot (sub-steps 10 to 15) and
// grabbing a tool from its slot (30 to 35), the moves to a slot or to the
// sensor, and the wait for standstill.
#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/param_table.h"
#include "core/commands/command_sequencer.h"
#include "core/link/controller_caps.h"
#include "core/params/macro_file.h"
#include "core/params/registry_settings.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_terms.h"
#include "job/runner/send_and_wait.h"
#include "modes/shared/mode_windows.h"
#include "modes/tool_change/tool_change.h"
#include "modes/tool_change/tool_change_steps.h"

namespace {

// Command 31 queries input 200 + n, the occupancy sensor of slot n.
constexpr int32_t kSlotSensorInputBase = 200;

void MoveTo(int32_t x, int32_t y, int32_t z, const int32_t* fourthAxis) {
  SendLine("V3,Z0\r");
  SendRapidXY(gMachinePos[0], gMachinePos[1], x, y);
  if (fourthAxis != nullptr) SendLine("V7,U%d\r", *fourthAxis);
  SendLine("V3,Z%d\r", z);
}

// Sub-steps 10 and 30: asks the slot's occupancy sensor when it has one.
void QuerySlot(int32_t slotTool, int32_t withSensor, int32_t withoutSensor) {
  TModeSteps& steps = ToolChangeSteps();
  if (slotTool >= 1 && slotTool <= kChangerSlotCount && gSlotHasSensor[slotTool]) {
    gInputQuery = kSlotSensorInputBase + slotTool;
    steps.GoTo(withSensor);
    PushCommand(cmdQueryInput);
  } else {
    steps.GoTo(withoutSensor);
  }
}

// Sub-steps 11 and 31: the slot must be free to put a tool back and taken to grab one.
void CheckSlot(int32_t refusedState, int32_t error, int32_t next) {
  if (gInputQuery == refusedState) {
    ShowError(error, 0, nullptr);
    ToolChangeSteps().GoTo(kToolChangeEnd);
  } else {
    ToolChangeSteps().GoTo(next);
  }
}

void NoteToolsBefore() {
  TToolChangeRun& run = ToolChangeRun();
  run.activeToolBefore = GetActiveTool();
  run.displayedToolBefore = GetDisplayedTool();
}

void LiftAndWait(int32_t next) {
  SendLine("V3,Z0\r");
  ToolChangeSteps().MarkTime();
  ToolChangeSteps().GoTo(next);
}

void ReadPositionsWhenStanding(int32_t first) {
  if (!AwaitStandstill(first)) return;
  ToolChangeSteps().GoTo(kToolChangeDecision);
  PushCommand(cmdReadAllPositions);
}

}  // namespace

void MoveToSlot(int32_t slot) {
  if (slot < 1 || slot > kChangerSlotCount) return;
  const int32_t n = slot - 1;
  const int32_t fourthAxis = Param(param::WWU1 + n);
  MoveTo(Param(param::WWX1 + n), Param(param::WWY1 + n), Param(param::WWZ1 + n),
         gChangerUsesFourthAxis ? &fourthAxis : nullptr);
}

void MoveToSensor() { MoveTo(Param(param::WLENX), Param(param::WLENY), Param(param::WLENZ), nullptr); }

bool AwaitStandstill(int32_t first) {
  return ToolChangeSteps().AwaitStandstill(first, first + 1) == TStandstill::Stands;
}

void RunSlotStep(int32_t subStep) {
  TModeSteps& steps = ToolChangeSteps();
  const int32_t t = CurrentChangeTool();
  switch (subStep) {
    case 10: QuerySlot(t, 11, 12); return;
    case 11: CheckSlot(1, kSlotFullError, 12); return;
    case 12:
      NoteToolsBefore();
      ModeWindows().SetToolWindowRunning(true);
      MoveToSlot(t);
      steps.GoTo(13);
      RunMacroIfDefined(kChangerPutAwayMacro);
      return;
    case 13:
      SetActiveTool(0);
      WriteSetting(setting::LastTool, 0, 0, nullptr);
      LiftAndWait(14);
      return;
    case 14:
    case 15: ReadPositionsWhenStanding(14); return;
    case 30: QuerySlot(t, 31, 32); return;
    case 31: CheckSlot(0, kSlotEmptyError, 32); return;
    case 32:
      NoteToolsBefore();
      ModeWindows().SetToolWindowRunning(true);
      MoveToSlot(t);
      steps.GoTo(33);
      if (!RunMacroIfDefined(kChangerTakeUpMacro)) SetDisplayedTool(t);
      return;
    case 33: LiftAndWait(34); return;
    case 34:
    case 35: ReadPositionsWhenStanding(34); return;
    default: return;
  }
}
