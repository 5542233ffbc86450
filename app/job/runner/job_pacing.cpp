// Pacing of the element streams (states 20 to 23: progress queries and the
// pause while the controller's buffer is full) and the end of the stream
// (states 46 to 52: wait until the controller has run every line).
#include "core/base/controller_status.h"
#include "core/base/job_outputs.h"
#include "core/base/ms_clock.h"
#include "core/base/param_table.h"
#include "core/commands/command_sequencer.h"
#include "core/seams/windows.h"
#include "job/load/conversion.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_states.h"
#include "job/runner/job_terms.h"
#include "job/runner/runner_state.h"
#include "job/runner/send_and_wait.h"
#include "job/runner/shared_steps.h"

namespace {

constexpr int32_t kPollEvery_ms = 1000;
constexpr int32_t kBufferFullPoll_ms = 250;
constexpr int32_t kIdlePoll_ms = 150;
// States 21 and 23 wait ten times TOP for the progress reply.
constexpr int32_t kProgressWaitFactor = 10;

int32_t ProgressWait_ms() { return kProgressWaitFactor * Param(param::TOP); }

void QueryProgress() {
  SendAwaited("@N\r");
  gRunner.lastPollTime_ms = gMsClock;
}

// States 22 and 23: the buffer has room again, or an override interrupts the pause.
void LeavePauseWhenPossible() {
  if (gEvJobSignal2) {
    gEvJobSignal2 = 0;
    gJobState = StreamState();
  } else {
    OverrideCheck(4);
  }
}

void BufferFull() {
  if (gOffline) {
    gJobState = jsOfflineQuery;
    return;
  }
  if (WaitedLongerThan(kBufferFullPoll_ms)) {
    QueryProgress();
    gRunner.commandsSincePoll = 0;
    gJobState = 23;
  }
  LeavePauseWhenPossible();
}

void IdleReply() {
  if (!ReplyArrived()) return;
  if (gMachineMoving || gControllerBusy) {
    StartWait();
    gJobState = 49;
    return;
  }
  const bool waitedForStart = Param(param::WST) != 0 && DialogBoxEnabled("wartenaufstart");
  // A job without elements (every tool switched off) runs nothing that the
  // controller could report: it has nothing to wait for.
  if (gReportedElement > 0 || waitedForStart || gJobStopFlag || gRunner.jobTotal == 0) {
    // The machine has run every line it was sent: a job not stopped ends
    // now, not when its last line was sent, which a small job does at once.
    if (!gJobStopFlag) JobNote("End job");
    gRunner.stopWaits = false;
    PushCommand(cmdReadAllPositions);
    gReplyArrived = 0;
    gJobState = jsJobEnd;
  } else {
    gJobState = 49;  // nothing has run yet
  }
}

}  // namespace

void PaceStream(int32_t streamState) {
  TJobRunner& r = gRunner;
  int32_t next = streamState;
  if (r.commandsSincePoll > Param(param::MBS) || MsSince(r.lastPollTime_ms) > kPollEvery_ms) {
    StartWait();
    next = jsProgressQuery;
  }
  if (gJobOverrideStep != 0) {
    r.overrideReturn = 0;
    next = jsOverride;
  } else if (gEvJobSignal3) {
    gEvJobSignal3 = 0;
    StartWait();
    next = jsBufferFull;
  }
  gJobState = next;
}

bool StopsAtUnconvertedRest() {
  if (!ConversionCutShort()) return false;
  gCopyIndexX = gCopyIndexY = 0;
  gJobStopFlag = true;  // not finished: no job-end output, the resume point is kept
  JobNote("Job stopped: the rest of the file could not be read");
  return true;
}

bool NextCopy() {
  if (++gCopyIndexX < Param(param::NUANZX)) return true;
  gCopyIndexX = 0;
  return ++gCopyIndexY < Param(param::NUANZY);
}

void EndOfStream(int32_t streamState) {
  TJobRunner& r = gRunner;
  if (!StopsAtUnconvertedRest() && NextCopy()) {
    gJobState = streamState;
    return;
  }
  SendLine("D0\r");
  r.spindleValue = 0;
  SetOutputBits(-kSpindle, 0, true);
  gCopyIndexX = gCopyIndexY = 0;
  gJobState = jsEndOfStream;
}

bool RunPacingState(int32_t state) {
  TJobRunner& r = gRunner;
  switch (state) {
    case jsProgressQuery:
      if (gOffline) {
        gJobState = jsOfflineQuery;
        return true;
      }
      QueryProgress();
      gJobState = 21;
      return true;
    case 21:
      if (!ReplyArrived(ProgressWait_ms())) return true;
      ShowProgress();
      gJobState = StreamState();
      StartWait();
      r.commandsSincePoll = 0;
      return true;
    case jsBufferFull:
      BufferFull();
      return true;
    case 23:
      if (ReplyArrived(ProgressWait_ms())) {
        ShowProgress();
        StartWait();
        gJobState = jsBufferFull;
      }
      LeavePauseWhenPossible();
      return true;
    case jsEndOfStream:
      gJobState = jsIdleQuery;
      return true;
    case jsIdleQuery:
      SendAwaited("@X\r");
      gJobState = 48;
      return true;
    case 48:
      IdleReply();
      return true;
    case 49:
      if (WaitedLongerThan(kIdlePoll_ms)) gJobState = 50;
      OverrideCheck(1);
      return true;
    case 50:
      SendAwaited("@N\r");
      gJobState = 51;
      return true;
    case 51:
      if (!ReplyArrived()) return true;
      ShowProgress();
      Windows().HighlightFileListLine(gReportedElement);
      StartWait();
      gJobState = 52;
      return true;
    case 52:
      if (WaitedLongerThan(kIdlePoll_ms)) gJobState = jsIdleQuery;
      OverrideCheck(2);
      return true;
    default:
      return false;
  }
}
