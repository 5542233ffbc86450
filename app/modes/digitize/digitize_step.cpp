// DigitizeStep: the frame of psDigitize: the set-up lines, the idle probe
// indicator, teaching the corners, the operations of the window's buttons,
// what a controller error does, and the window's values.
#include <cstdio>
#include <cstring>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/state_stack.h"
#include "core/link/link_loss.h"
#include "core/link/reply_parser.h"
#include "core/link/serial_link.h"
#include "core/params/units.h"
#include "modes/digitize/digitize.h"
#include "modes/digitize/digitize_state.h"
#include "modes/shared/length_text.h"

int32_t gDigitizeSubStep = 0;

namespace {

constexpr int32_t kX = 0;
constexpr int32_t kY = 1;
constexpr int32_t kZ = 2;

// Eleven set-up lines and the empty slot that ends them.
constexpr int32_t kLineSlots = 12;
char gLines[kLineSlots][kModeLineSize] = {};
int32_t gLineIndex = 0;

TDigitizeState gState;
// Where no move runs: the set-up, idle, the corners taught (the manual mode
// jogs above), the start of a run and its end.
constexpr TSubStepRange kStanding[] = {
    {0, 3}, {kDigitizeIdle, kDigitizeIdle}, {20, 23}, {40, 40}, {kDigitizeRunEnd, kDigitizeRunEnd}};
constexpr TStandstillWait kWaits[] = {kDigitizeStopWait};
TModeSteps gSteps(gDigitizeSubStep, kDigitizeRunEnd, kStanding, TMotionStopLines::Halt, kWaits);
TLineList gLineList(gLines, gLineIndex);

void ShowAllPositions() {
  for (int32_t axis = kX; axis <= kZ; ++axis) ShowDigitizePosition(axis);
}

void ClearProbeEvents() {
  gEvProbeTouched = 0;
  gEvProbeReleased = 0;
}

void SendSetupLine() {
  if (!DigitizeWindow().IsOpen()) return;
  gLineList.SendCurrent(gSteps, 2);
}

void AwaitSetupReply() {
  const bool probeQuery = std::strstr(gLineList.Line(gLineList.Index()), "@I221") != nullptr;
  if (!gLineList.AdvanceOnReply(gSteps, 1, 3)) return;
  if (probeQuery) DigitizeWindow().SetProbeLed(ProbeReplyTouches());
}

// Idle: the probe input polled without end, one query per reply.
void ShowProbeInput() {
  ClearProbeEvents();
  if (!gReplyArrived) return;
  DigitizeWindow().SetProbeLed(ProbeReplyTouches());
  gReplyArrived = 0;
  SendCommand(Link(), "@I221\r");
}

void TakeCorner(int32_t corner) {
  if (gMachinePos[kX] != gState.cornerX || gMachinePos[kY] != gState.cornerY) {
    if (corner == 1) {
      SetFieldValue(TDigitizeField::MinX, gMachinePos[kX]);
      SetFieldValue(TDigitizeField::MinY, gMachinePos[kY]);
      SetFieldValue(TDigitizeField::StartZ, gMachinePos[kZ]);
    } else {
      SetFieldValue(TDigitizeField::MaxX, gMachinePos[kX]);
      SetFieldValue(TDigitizeField::MaxY, gMachinePos[kY]);
    }
  }
  ShowAllPositions();
  gReplyArrived = 1;
  gDigitizeSubStep = kDigitizeIdle;
}

void GoTeachCorner(int32_t next) {
  gState.cornerX = gMachinePos[kX];
  gState.cornerY = gMachinePos[kY];
  gDigitizeSubStep = next;
  StateStackOp(soPush, psManual);
}

void Leave() {
  gDigitizeSubStep = 0;
  gState.windowRequested = false;
  StateStackOp(soPop);
  DigitizeWindow().Close();
}

void RunSubStep(int32_t subStep) {
  switch (subStep) {
    case 0: StartDigitizeMode(); return;
    case 1: SendSetupLine(); return;
    case 2: AwaitSetupReply(); return;
    case 3:
      ShowAllPositions();
      gReplyArrived = 1;
      ClearProbeEvents();
      gDigitizeSubStep = kDigitizeIdle;
      return;
    case kDigitizeIdle: ShowProbeInput(); return;
    case 20: GoTeachCorner(21); return;
    case 22: GoTeachCorner(23); return;
    case 21: TakeCorner(1); return;
    case 23: TakeCorner(2); return;
    case 40: StartRun(); return;
    default: RunDigitizeSubStep(subStep); return;
  }
}

bool StopsTheMode(int32_t error) { return (error >= 32 && error <= 39) || error == 62; }

// A run's sub-steps: its moves, its points and its stop.
bool RunRuns() {
  const int32_t subStep = gDigitizeSubStep;
  return (subStep >= 41 && subStep <= 77) || (subStep >= 100 && subStep <= 108);
}

void TakeControllerError() {
  const int32_t error = gControllerError;
  if (StopsTheMode(error)) {
    SendCommand(Link(), "@S\r");
    ShowError(kControllerErrorBase + error, 0, nullptr);
    Leave();
    gMachineReferenced = 0;
  } else {
    ShowError(kControllerErrorBase + error, 0, nullptr);
    // The controller refused a line of the run: the result the run waits
    // for (a move's end, a position, the probe) will not come. The run
    // ends as aborted (a move that may still run is stopped first), and
    // makes no move of its own after a refusal. So it does where the box
    // held the tick during a run's move and stopped it: the point would be
    // taken where the machine stopped.
    if (RunRuns()) {
      gState.refused = true;
      AbortDigitize();
    }
  }
  gControllerError = 0;
}

bool Idle() { return gDigitizeSubStep == kDigitizeIdle; }

}  // namespace

TDigitizeState& Digitize() { return gState; }

bool ProbeReplyTouches() { return std::strlen(LastReply()) > 6 && LastReply()[6] != '0'; }
TModeSteps& DigitizeSteps() { return gSteps; }
TLineList& DigitizeSetupLines() { return gLineList; }

int32_t FieldValue(TDigitizeField field) {
  return RoundHalfAway(LengthFromDisplay(DigitizeWindow().Field(field)) * 1000.0);
}

void SetFieldValue(TDigitizeField field, int32_t value_um) {
  DigitizeWindow().SetField(field, LengthToDisplay(static_cast<double>(value_um) * 0.001));
}

void EnableIdleButtons(bool enabled) {
  for (TDigitizeButton button : {TDigitizeButton::Start, TDigitizeButton::End, TDigitizeButton::Load,
                                 TDigitizeButton::Corner1, TDigitizeButton::Corner2}) {
    DigitizeWindow().Enable(button, enabled);
  }
}

void EnableDataButtons(bool enabled, bool transforms) {
  DigitizeWindow().Enable(TDigitizeButton::Save, enabled);
  DigitizeWindow().Enable(TDigitizeButton::Export, enabled);
  if (transforms) DigitizeWindow().Enable(TDigitizeButton::Transforms, enabled);
}

void DigitizeStep() {
  RunSubStep(gDigitizeSubStep);
  if (gControllerError != 0) TakeControllerError();
}

void AbortDigitize() {
  if (!RunRuns()) return;
  // Asked for again while the stop waits for standstill: the run is given
  // up rather than the stop asked for once more.
  if (gSteps.StopAgain()) return;
  // The status query goes out here: a stop with no reply pending would
  // otherwise wait for one that never comes. A reply the probing loop still
  // has coming is passed over by sub-step 74, which waits for the status.
  gSteps.ClearAndSend("@X\r");
  gDigitizeSubStep = 74;
}

void StartDigitize() {
  if (Idle()) gDigitizeSubStep = 40;
}

void EndDigitize() {
  if (Idle()) Leave();
}

void TeachCorner(int32_t corner) {
  if (Idle()) gDigitizeSubStep = corner == 1 ? 20 : 22;
}

void ShowDigitizeForm() {
  if (!gState.windowRequested || gControllerError != 0) return;
  gState.windowRequested = false;
  DigitizeWindow().ShowModal();
}

void ShowDigitizePosition(int32_t axis) {
  if (axis < kX || axis > kZ) return;
  DigitizeWindow().SetPosition(axis, DisplayLengthText(gMachinePos[axis]));
}

void ShowPointCount(int32_t done) {
  const int64_t nx = GridCount(FieldValue(TDigitizeField::MinX), FieldValue(TDigitizeField::MaxX),
                               FieldValue(TDigitizeField::DiffX));
  const int64_t ny = GridCount(FieldValue(TDigitizeField::MinY), FieldValue(TDigitizeField::MaxY),
                               FieldValue(TDigitizeField::DiffY));
  const int64_t total = nx * ny;
  char text[48];
  std::snprintf(text, sizeof text, "%lld / %lld", static_cast<long long>(std::min<int64_t>(done, total)),
                static_cast<long long>(total));
  DigitizeWindow().SetPointCount(text);
}

void DigitizeWatchdog(int32_t limit_ms) { gSteps.Watchdog(limit_ms); }

const TMeasurementGrid& DigitizedGrid() { return gState.grid; }
int32_t DigitizeResult() { return gState.result; }

void ResetDigitize() {
  gDigitizeSubStep = 0;
  gLineList.Clear();
  gSteps.Reset();
  gState = TDigitizeState();
}
