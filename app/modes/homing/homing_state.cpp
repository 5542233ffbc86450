// The homing's state and what the operator, the hood and the display timer ask of it.
#include "core/base/controller_status.h"
#include "job/runner/macros/macro_executor.h"
#include "modes/homing/homing.h"
#include "modes/homing/homing_steps.h"
#include "modes/shared/mode_keys.h"

int32_t gHomingSubStep = 0;
char gHomingLines[kHomingLineCount][kModeLineSize] = {};
int32_t gHomingLineIndex = 0;
uint8_t gHomingWindowRequest = 0;
int32_t gHomingDifferences[4] = {};

namespace {

// A wait that took too long goes on polling the status until the homing event comes.
constexpr int32_t kTimeoutSubStep = 9;
constexpr int32_t kSimulatedSecond = 72;
constexpr int32_t kAbortOffline = 73;
constexpr int32_t kAbort = 80;

TModeSteps gSteps(gHomingSubStep, kTimeoutSubStep);
TLineList gLineList(gHomingLines, gHomingLineIndex);
TModeProgress gProgress(TModeWindow::Homing, gHomingWindowRequest);
bool gSimulated = false;

}  // namespace

TModeSteps& HomingSteps() { return gSteps; }
bool& HomingSimulated() { return gSimulated; }
TLineList& HomingLineList() { return gLineList; }
TModeProgress& HomingProgress() { return gProgress; }

void HomingWatchdog(int32_t timeout_ms) { gSteps.Watchdog(timeout_ms); }

void AbortHoming() {
  // Nothing runs before the first step (or after the end): a late abort must
  // not leave a sub-step behind for the next homing.
  if (gHomingSubStep == 0) return;
  if (gOffline || gHomingSubStep == kSimulatedSecond) {
    gHomingSubStep = kAbortOffline;
    return;
  }
  gHomingSubStep = kAbort;
  CancelMacro();
}

bool HomingMayMove() {
  return gHomingSubStep != 0 && !gSimulated && gHomingSubStep != kSimulatedSecond && gHomingSubStep != kAbortOffline;
}

void ShowHomingProgress() { gProgress.Show(); }

void HomingKeys() {
  const int32_t code = TakeModeKey();
  if (code != 0 && IsStopKey(code) && gHomingSubStep != 0) gHomingSubStep = kAbort;
}

void ResetHoming() {
  gHomingSubStep = 0;
  gLineList.Clear();
  gHomingWindowRequest = 0;
  gPositionCheckMode = 0;
  for (int32_t& difference : gHomingDifferences) difference = 0;
  gSteps.Reset();
  gProgress.Reset();
  gSimulated = false;
}
