// The homing's state and what the operator, the hood and the display timer ask of it.
#include "core/base/controller_status.h"
#include "core/link/stop_watch.h"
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
constexpr int32_t kTimeoutSubStep = kHomingTimeoutSubStep;
constexpr int32_t kSimulatedSecond = 72;

// Where no homing or move runs: the start with its set-up lines and checks
// up to the macro before the homing (0 to 7), and the homing simulated
// offline (71, 72). From the macro's end on the homing counts as moving, the
// 4th axis's "$HU" (31, 36) and the end of an abort offline (73: the homing
// command may still run) included.
constexpr TSubStepRange kStanding[] = {{0, 7}, {71, kSimulatedSecond}};
TModeSteps gSteps(gHomingSubStep, kTimeoutSubStep, kStanding);
TLineList gLineList(gHomingLines, gHomingLineIndex);
TModeProgress gProgress(TModeWindow::Homing, gHomingWindowRequest);
bool gSimulated = false;

// The stop of a homing on the machine; asked for again while the first one
// waits for the machine to stand (a controller whose homing never ends), it
// gives that wait up at once (GiveUpStop: stopped once more, every output
// off, unreferenced) and the homing ends as an abort offline does.
void StopHomingOnTheMachine() {
  if (gHomingSubStep == kHomingAbortOffline || gHomingSubStep == kHomingStopGivenUp) return;  // ends in the next step
  if (gHomingSubStep >= kHomingAbort && gHomingSubStep <= kHomingAbortLast) {
    GiveUpStop();
    gHomingSubStep = kHomingStopGivenUp;
    return;
  }
  gHomingSubStep = kHomingAbort;
}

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
    gHomingSubStep = kHomingAbortOffline;
    return;
  }
  StopHomingOnTheMachine();
  CancelMacro();
}

void ShowHomingProgress() { gProgress.Show(); }

void HomingKeys() {
  const int32_t code = TakeModeKey();
  if (code != 0 && IsStopKey(code) && gHomingSubStep != 0) StopHomingOnTheMachine();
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
