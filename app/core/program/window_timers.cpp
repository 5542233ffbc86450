// The handlers of the main window's display and key timers.
#include "core/program/window_timers.h"

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/commands/command_progress.h"
#include "core/program/core_hooks.h"

TWindowCompanions gWindowCompanions;

void ShowTimerW1Timer() {
  CallHook(gWindowCompanions.ShowToolChangeProgress);
  CallHook(gWindowCompanions.ShowPendingMoveMessage);
}

void ShowTimerW2Timer() {
  ShowCommandProgress();
  CallHook(gWindowCompanions.ShowHomingProgress);
  CallHook(gWindowCompanions.ShowPositionMoveProgress);
  CallHook(gWindowCompanions.ShowPendingJobDialog);
  CallHook(gWindowCompanions.ShowSpecialForms);
  CallHook(gWindowCompanions.ShowJoystickCalibration);
  CallHook(gWindowCompanions.ShowJoystickPanel);
}

void KeyTimerTimer() { CallHook(gWindowCompanions.KeyTimerTimer); }

void ShowStopwatchAtStart() {
  if (gParamTable[param::STOPUHR].value != 0) CallHook(gWindowCompanions.ShowStopwatch);
}
