// The handlers of the main window's display timers.
#include "core/program/window_timers.h"

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/commands/command_progress.h"
#include "core/seams/job_control.h"
#include "core/seams/mode_control.h"
#include "core/seams/windows.h"

// Forwards display-timer ticks to the companions behind the seams, which decide for themselves
// whether a window was asked for.
void ShowTimerW1Timer() {
  ModeControl().ShowToolChangeProgress();
  JobControl().ShowPendingMoveMessage();
}

// The calls run one after another: a companion that shows its window modally holds back those
// below it until it returns.
void ShowTimerW2Timer() {
  ShowCommandProgress();
  ModeControl().ShowHomingProgress();
  ModeControl().ShowPositionMoveProgress();
  JobControl().ShowPendingJobDialog();
  ModeControl().ShowSpecialForms();
  ModeControl().ShowJoystickCalibration();
  ModeControl().ShowJoystickPanel();
  Windows().ShowPendingExtMessages();
}

void ShowStopwatchAtStart() {
  if (gParamTable[param::STOPUHR].value != 0) Windows().ShowStopwatch();
}
