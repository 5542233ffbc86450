// The manual mode's state, its step table and its sending helpers.
#include <array>
#include <cstdio>
#include <cstring>

#include "core/base/controller_status.h"
#include "modes/manual/keyboard_state.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/manual/manual_window.h"

int32_t gManualSubStep = 0;
uint8_t gSpindleUsed = 0;
int32_t gTeachInCaptionMode = 0;

namespace {

// A step as it goes into a step move ("$E84,x%s") and its distance.
struct TJogStep {
  char text[12];
  int32_t distance_um;
};

constexpr std::array<TJogStep, kJogStepCount> kStartSteps = {{
    {"", 0},         {"10", 10},       {"100", 100},       {"1000", 1000},   {"10000", 10000}, {"100000", 100000},
    {"254", 254},    {"2540", 2540},   {"25400", 25400},   {"254000", 254000}, {"00000000000", 0},
}};

std::array<TJogStep, kJogStepCount> gSteps = kStartSteps;
int32_t gStepIndex = kContinuousJog;
TManualMode gMode;
// Where no jog, point move or probe runs on the machine: the start and idle,
// the moves simulated offline.
constexpr TSubStepRange kStanding[] = {{msStart, msIdle}, {21, 24}, {msSimulatedMove, msOfflineIdle}};

// The wait for standstill after a stop the controller's refused query made.
constexpr TStandstillWait kWaits[] = {{msRefusedStopPause, msRefusedStopReply, true}};
TModeSteps gModeSteps(gManualSubStep, msIdle, kStanding, TMotionStopLines::Halt, kWaits);

}  // namespace

TManualMode& ManualMode() { return gMode; }
TModeSteps& ManualSteps() { return gModeSteps; }

void SetManualLine(char (&line)[kModeLineSize], const char* text) {
  std::strncpy(line, text, kModeLineSize - 1);
  line[kModeLineSize - 1] = '\0';
}

void RequestManualPosition(const char* line) {
  gPositionArrived = 0;
  gModeSteps.ClearAndSend(line);
}

void SendManualMove(const char* line) {
  gEvMoveDone = gPositionArrived = 0;
  gModeSteps.ClearAndSend(line, gMode.sentAs);
}

void SendFirstJogUnit(const char* line) { gModeSteps.ClearAndSend(line, gMode.sentAs); }

void SetJogStep(int32_t index) {
  if (index >= 0 && index < kJogStepCount) gStepIndex = index;
}

void SetCustomJogStep(int32_t distance_um) {
  TJogStep& typed = gSteps[kTypedJogStep];
  typed.distance_um = distance_um;
  std::snprintf(typed.text, sizeof typed.text, "%d", distance_um);
  gStepIndex = kTypedJogStep;
}

int32_t GetJogStep() { return gStepIndex; }

int32_t JogStepDistance(int32_t index) {
  return index >= 0 && index < kJogStepCount ? gSteps[index].distance_um : 0;
}

const char* JogStepText(int32_t index) { return index >= 0 && index < kJogStepCount ? gSteps[index].text : ""; }

void ManualWatchdog(int32_t limit_ms) { gModeSteps.Watchdog(limit_ms); }

void ResetManual() {
  gManualSubStep = 0;
  gSpindleUsed = 0;
  gTeachInCaptionMode = 0;
  gSteps = kStartSteps;
  gStepIndex = kContinuousJog;
  gMode = TManualMode{};
  gModeSteps.Reset();
  SetManualWindow(nullptr);
  RecordingManualWindow().Clear();
  SetKeyboardState(nullptr);
  RecordingKeyboardState().Clear();
}
