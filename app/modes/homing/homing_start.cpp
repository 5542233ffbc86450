// The start of a homing (sub-step 0): the reference set-up sent again when
// asked for, the simulation offline, and the progress window.
#include <initializer_list>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/session_log.h"
#include "core/link/controller_caps.h"
#include "core/seams/ui_texts.h"
#include "job/runner/macros/macro_executor.h"
#include "job/runner/send_and_wait.h"
#include "modes/homing/homing.h"
#include "modes/homing/homing_steps.h"

namespace {

// Clears the flags of the last homing, then chooses the sub-step with which HomingStep goes on.
// When a set-up is due, the line list is filled here and sent later, one line per reply, by
// sub-steps 1 and 2; otherwise the homing goes straight to sub-step 3. Offline, the simulation
// replaces either choice.
constexpr int32_t kSendSetup = 1;
constexpr int32_t kStartMachine = 3;
constexpr int32_t kSimulate = 71;
constexpr int32_t kPositionCheckText = 51;  // UI text table 4

constexpr char kAxisLetters[] = "XYZ";

// Compares with the value last put into a set-up, so unchanged parameters add no line.
bool Changed(int32_t number) { return gParamTable[number].value != gParamTable[number].sentValue; }

// With OEM 5 and a homing of X and Y only (RR 6, 7), Z is set to 0 and the
// set-up goes out on every homing.
bool HomesOnlyXYForOem5() {
  const int32_t order = Param(param::RR);
  return Param(param::OEM) == 5 && (order == 6 || order == 7);
}

// "#D<axis>,<direction>,<first speed slot>,<second speed slot>,<first speed slot>".
std::string DirectionLine(char axis, int32_t direction, int32_t slot) {
  // Slot 0 to 2 stands for X, Y, Z and 3 for U. X with a nonzero direction gives "#DX,1,90,94,90";
  // the "#G" lines fill these same numbers.
  return Format("#D%c,%d,%d,%d,%d\r", axis, direction != 0 ? 1 : 0, 90 + slot, 94 + slot, 90 + slot);
}

// At most 21 lines result, within the kHomingLineCount of 30; keep that in mind when adding some.
void FillSetupLines() {
  TLineList& lines = HomingLineList();
  lines.Clear();
  lines.Append("@M0\r");
  if (HomesOnlyXYForOem5()) lines.Append("#PZ,0\r");
  for (int32_t axis = 0; axis < 3; ++axis) {
    const int32_t direction = param::RRX + axis;
    if (Changed(direction)) lines.Append(DirectionLine(kAxisLetters[axis], Param(direction), axis));
  }
  for (int32_t axis = 0; axis < 3; ++axis) {
    const int32_t offset = param::OFFSETX + axis;
    if (Changed(offset)) lines.Append(Format("#O%c,%d\r", kAxisLetters[axis], Param(offset)));
  }
  for (int32_t axis = 0; axis < 3; ++axis) {
    if (Changed(param::GR1X + axis)) lines.Append(Format("#G%d,%d\r", 90 + axis, Param(param::GR1X + axis)));
  }
  for (int32_t axis = 0; axis < 3; ++axis) {
    if (Changed(param::GR2X + axis)) lines.Append(Format("#G%d,%d\r", 94 + axis, Param(param::GR2X + axis)));
  }
  // These four lines go out with every set-up, without the comparison the other axes have.
  if (gHas4thAxis) {
    lines.Append(DirectionLine('U', Param(param::X4RR), 3));
    lines.Append(Format("#G93,%d\r", Param(param::X4GR1)));
    lines.Append(Format("#G97,%d\r", Param(param::X4GR2)));
    lines.Append(Format("#OU,%d\r", Param(param::X4OFF)));
  }
  lines.Append("#W\r");
  lines.Append("@M1\r");
  // A nonzero SZDZ inverts the output: clamped with SZDZ 0 gives "$A40", clamped with SZDZ 1 gives
  // "$A00".
  const bool colletOutput = (gToolClamped != 0) != (Param(param::SZDZ) != 0);
  lines.Append(colletOutput ? "$A40\r" : "$A00\r");
  // Must follow the Changed tests above, which would find no difference once the sent values are
  // updated.
  for (int32_t first : {param::RRX, param::GR1X, param::GR2X, param::OFFSETX}) {
    for (int32_t axis = 0; axis < 3; ++axis) gParamTable[first + axis].sentValue = Param(first + axis);
  }
}

}  // namespace

void StartHoming() {
  ProtocolNote("Reference move");
  SessionLog("Homing");
  gReplyArrived = gEvHomingDone = gHomingCompleted = g4thAxisReferenced = gMachineReferenced = 0;
  HomingSteps().Reset();
  // Set before the test below, since the request is cleared each time a set-up is filled.
  if (HomesOnlyXYForOem5()) gResendHomingSetup = 1;
  if (gResendHomingSetup) {
    FillSetupLines();
    gResendHomingSetup = 0;
    HomingSteps().GoTo(kSendSetup);
  } else {
    HomingSteps().GoTo(kStartMachine);
  }
  // Remembered for the ends of the homing, which ask this and not gOffline, as the link can also
  // go offline during a real homing.
  HomingSimulated() = gOffline != 0;
  if (gOffline) HomingSteps().GoTo(kSimulate);
  TMoveWindowText text;
  if (gPositionCheckMode == 1) text.message = UiText(6, kPositionCheckText);
  // Sub-step 3 sends nothing while gHomingWindowRequest is still set.
  HomingProgress().Request(text);
}
