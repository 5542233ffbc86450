// What the files of the tool change share: its sub-step machinery, set-up
// list and measurement window, the change's own state, the moves to a slot
// or the sensor, the wait for standstill, and the sub-step groups.
#pragma once

#include <cstdint>

#include "core/base/step_watchdog.h"
#include "modes/shared/line_list.h"
#include "modes/shared/mode_progress.h"
#include "modes/shared/mode_steps.h"

struct TToolChangeRun {
  int32_t changeTool = 0;     // CurrentChangeTool
  bool beforeMacroRun = false;  // macro 11 ran for this change
  int32_t modeToRestore = 0;  // 0..9 from the reply to "@M"
  bool speedLinesSent = false;  // since the window was last opened
  uint8_t showProgress = 0;   // ShowToolChangeProgress shall show the window
  int32_t savedX = 0;         // where a job's measurement returns to
  int32_t savedY = 0;
  // The tools (active, displayed) when the running release or grab began:
  // a controller error before it ends puts them back.
  int32_t activeToolBefore = 0;
  int32_t displayedToolBefore = 0;
  // The stop came while a release or grab ran: a change given up puts its
  // tools back.
  bool slotMoveStopped = false;
};
TToolChangeRun& ToolChangeRun();
TModeSteps& ToolChangeSteps();
TModeProgress& ToolMeasureProgress();
TLineList& ToolSetupLines();

// Sub-steps where the change ends, and where it stops the machine (110 to
// 113); a stop asked for again while the first one waits for standstill, or
// a machine still moving TOB after it, gives the change up (114).
inline constexpr int32_t kToolChangeEnd = 7;
inline constexpr int32_t kToolChangeDecision = 6;
inline constexpr int32_t kToolChangeAbort = 110;
inline constexpr int32_t kToolChangeAbortLast = 113;
inline constexpr int32_t kToolChangeGiveUp = 114;

// The group of lines of a move to changer slot 1..10 or to the sensor, all in
// one tick: Z up, X/Y, the slot's 4th axis (when the changer uses it), Z down.
void MoveToSlot(int32_t slot);
void MoveToSensor();
// *Waiting for standstill* over sub-steps first (the pause) and first + 1
// (the reply), TModeSteps::AwaitStandstill.
bool AwaitStandstill(int32_t first);
// A release or grab that did not finish leaves the spindle as it was: the
// tools (active, displayed) as the running one found them.
void PutToolsBack();

void RunSetupStep(int32_t subStep);    // 0 to 2, the decision 6, macros 150 and 151
void RunSlotStep(int32_t subStep);     // release 10 to 15, grab 30 to 35
void RunMeasureStep(int32_t subStep);  // 50 to 76 from the window, 80 to 106 in a job
void RunEndStep(int32_t subStep);      // end 7 to 9, abort 110 to 114
