// The frame of the job runner: the tick loop over the job states, the
// watchdog, the take-over of controller errors and the sending and waiting
// conventions every state uses.
#include "job/runner/job_runner.h"

#include <cstdarg>
#include <cstdio>

#include "core/base/error_messages.h"
#include "core/base/ext_messages.h"
#include "core/base/ms_clock.h"
#include "core/base/protocol_trace.h"
#include "core/base/session_log.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/serial_link.h"
#include "core/params/macro_file.h"
#include "core/program/dispatcher.h"
#include "core/program/job_file_load.h"
#include "core/program/window_timers.h"
#include "core/seams/main_view.h"
#include "job/runner/job_runner_state.h"
#include "job/runner/job_windows.h"
#include "job/runner/macros/macro_executor.h"
#include "job/runner/source_line_table.h"
#include "core/base/controller_status.h"

int32_t gJobState = 0;
bool gJobStopFlag = false;
int32_t gJobResumeElement = 0;
int32_t gJobResumeChoice = 0;
int32_t gJobOverrideStep = 0;
int32_t gJobCopies = 0;
int32_t gJobStartMode = 0;
int32_t gJobStartValue = 0;
int32_t gMacroOffset[4] = {};
int32_t gZeroZBeforeProbe = 0;
TJobRunner gRunner;

namespace {

// The element streams run this many states in one tick, every other state one.
constexpr int32_t kStreamStatesPerTick = 30;
constexpr int32_t kFirstStreamState = 100;
constexpr int32_t kLastStreamState = 311;
constexpr int32_t kLinkBrokenError = 100;
constexpr int32_t kZCorrectionEvery_ms = 50;
constexpr int32_t kLineSize = 100;

bool RunState(int32_t state) {
  return RunStartState(state) || RunResumeState(state) || RunPacingState(state) || RunStream2DState(state) ||
         RunEndState(state) || RunToolState(state) || RunOverrideState(state) || RunStream3DState(state) ||
         RunStreamDinState(state);
}

void RunCurrentState() {
  if (!RunState(gJobState)) gJobState = 0;
}

bool IsStreamState(int32_t state) { return state >= kFirstStreamState && state <= kLastStreamState; }

// An active external message that stops the job.
bool ExtMessageStopsJob() {
  if (!gExtMessagesEnabled) return false;
  for (const TExtMessage& message : gExtMessages) {
    if (message.active && message.stop) return true;
  }
  return false;
}

void TakeControllerError() {
  gJobState = jsControllerError;
  gJobStopFlag = true;
  gRunner.savedError = gControllerError;
  if ((gControllerError >= 32 && gControllerError <= 40) || gControllerError == 62) gMachineReferenced = 0;
  gControllerError = 0;
}

}  // namespace

void StepZCorrection() {
  TJobRunner& r = gRunner;
  const bool active = r.zDirection != 0 || (r.zDirectionHandled != 0 && Param(param::OLZKORR) != 0);
  if (!active || MsSince(r.zStepTime_ms) <= kZCorrectionEvery_ms) return;
  r.zDirectionHandled = r.zDirection;
  gJobOverrideStep = r.zDirection == 0 ? 10 : (r.zDirection > 0 ? 3 : -3);
  r.zStepTime_ms = gMsClock;
}

void RunJobStep() {
  gRunner.endTickLoop = false;
  RunCurrentState();
  for (int32_t n = 1; n < kStreamStatesPerTick && !gRunner.endTickLoop && gControllerError == 0 &&
                      gMacroNumber == 0 && !gHoodOpen && IsStreamState(gJobState);
       ++n) {
    RunCurrentState();
  }
  // An error of a job that has just ended must not greet the next one.
  if (gControllerError != 0 && gJobState != 0) TakeControllerError();
  if (!gJobStopFlag && gJobState != 0 && ExtMessageStopsJob()) CancelJob();
  StepZCorrection();
}

void CheckJobStateTimeout(int32_t timeout_ms) {
  TJobRunner& r = gRunner;
  if (timeout_ms <= 0 || gJobState != r.watchState) {
    r.watchState = gJobState;
    r.watchTime_ms = gMsClock;
    return;
  }
  if (MsSince(r.watchTime_ms) > timeout_ms) {
    ShowError(kLinkBrokenError, 0, nullptr);
    r.stateTime_ms = gMsClock;
    gJobState = jsProgressQuery;
  }
}

int32_t ReduceTool(int32_t tool) {
  while (tool > 10) tool -= 10;
  return tool;
}

std::string Format(const char* format, ...) {
  char text[kLineSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

void SendLine(const char* format, ...) {
  char line[kLineSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  SendCommand(Link(), line);
}

void SendAwaited(const char* line) {
  gReplyArrived = 0;
  SendCommand(Link(), line);
  CheckJobStateTimeout(0);
}

bool ReplyArrived(int32_t timeout_ms) {
  if (gReplyArrived) return true;
  CheckJobStateTimeout(timeout_ms);
  return false;
}

bool ReplyArrived() { return ReplyArrived(Param(param::TOP)); }

void StartWait() { gRunner.stateTime_ms = gMsClock; }

bool WaitedLongerThan(int32_t ms) { return MsSince(gRunner.stateTime_ms) > ms; }

bool OverrideCheck(int32_t selector) {
  if (gJobOverrideStep == 0) return false;
  gRunner.overrideReturn = selector;
  gJobState = jsOverride;
  return true;
}

bool RunMacroIfDefined(int32_t n) {
  if (n < kFirstMacro || n > kLastMacro || gMacroLists[n] == nullptr) return false;
  gMacroNumber = n;
  StateStackOp(soPush, psMacro);
  return true;
}

void PushCommand(int32_t command) {
  gCommandNumber = command;
  StateStackOp(soPush, psCommand);
}

void PushParkMove() {
  gPositionMoveRequest = 0;
  StateStackOp(soPush, psPositionMove);
}

void JobNote(const char* text) {
  ProtocolNote(text);
  SessionLog(text);
}

void ShowStatusTool(int32_t tool) { MainView().SetStatusPanelText(1, std::to_string(tool).c_str()); }

void Stopwatch(int32_t command) {
  if (JobWindows().StopwatchOpen()) JobWindows().ControlStopwatch(command);
}

bool DialogBoxEnabled(const char* name) { return JobWindows().DialogBoxEnabled(name); }

void ResetJobRunner() {
  gRunner = TJobRunner{};
  gJobState = 0;
  gJobStopFlag = false;
  gJobResumeElement = 0;
  gJobResumeChoice = 0;
  gJobOverrideStep = 0;
  gJobCopies = gJobStartMode = gJobStartValue = 0;
  for (int32_t& offset : gMacroOffset) offset = 0;
  gZeroZBeforeProbe = 0;
  gSentElementCount = 0;
  ResetSourceLineTable();
  ResetMacroExecutor();
}
