// The tick loop of the job runner: one tick runs the current job state, the
// element streams up to 30 states, then takes over a controller error and a
// stopping external message.
#include "job/runner/job_runner.h"

#include "core/base/controller_status.h"
#include "core/base/ext_messages.h"
#include "core/base/state_requests.h"
#include "core/link/controller_caps.h"
#include "core/link/link_loss.h"
#include "job/runner/job_states.h"
#include "job/runner/runner_state.h"
#include "job/runner/shared_steps.h"

namespace {

// The element streams run this many states in one tick, every other state one.
constexpr int32_t kStreamStatesPerTick = 30;
constexpr int32_t kFirstStreamState = 100;
constexpr int32_t kLastStreamState = 311;

// The states of each group by range; a state outside every range, or one a
// group does not have, ends the job (state 0).
constexpr TJobStateRange kStateRanges[] = {
    {0, 5, RunStartState},          {20, 23, RunPacingState},        {40, 45, RunEndState},
    {46, 52, RunPacingState},       {80, 86, RunResumeState},        {100, 111, RunStream2DState},
    {200, 211, RunStream3DState},   {300, 311, RunStreamDinState},   {400, 410, RunManualChangeState},
    {450, 461, RunErrorState},      {500, 504, RunEndState},         {600, 607, RunEndState},
    {650, 666, RunChangerState},    {700, 701, RunOverrideState},    {740, 744, RunOverrideState},
    {760, 763, RunStandstillState},
};

void RunCurrentState() {
  const int32_t state = gJobState;
  for (const TJobStateRange& range : kStateRanges) {
    if (state >= range.first && state <= range.last) {
      if (!range.run(state)) gJobState = 0;
      return;
    }
  }
  gJobState = 0;
}

bool IsStreamState(int32_t state) { return state >= kFirstStreamState && state <= kLastStreamState; }

// A box held the tick while the job, or what runs above it, could move, and
// the motion was stopped under it (StopUnderHeldTick): the controller dropped
// the job lines it held, so the job cannot go on where it is. It stops as on
// the Stop key, with its resume point. True when it was stopped so; asked
// before every state the tick runs. A job that stands (one that begins, too)
// takes no such stop for its own.
bool StoppedUnderBox() {
  TJobRunner& r = gRunner;
  if (r.heldTickStops == HeldTickStops()) return false;
  r.heldTickStops = HeldTickStops();
  if (!JobMayMove()) return false;
  CancelJob();
  return true;
}

// An active external message that stops the job.
bool ExtMessageStopsJob() {
  if (!gExtMessagesEnabled) return false;
  for (const TExtMessage& message : gExtMessages) {
    if (message.active && message.stop) return true;
  }
  return false;
}

}  // namespace

void TakeJobControllerError() {
  if (gControllerError == 0 || gJobState == 0) return;
  if (InControllerErrorSequence(gJobState)) {
    ForgetReferenceOnError(gControllerError);
    gControllerError = 0;
    return;
  }
  // The error stops the job as the Stop does: the tool the spindle holds is
  // shown (a tool change may be half done), unless a stop showed it already
  // or the resume question waits with nothing sent.
  if (!gJobStopFlag && gJobState != jsStartChoice) ShowToolInSpindle(gJobState);
  gJobState = jsControllerError;
  gJobStopFlag = true;
  gRunner.savedError = gControllerError;
  ForgetReferenceOnError(gControllerError);
  gControllerError = 0;
}

std::span<const TJobStateRange> JobStateRanges() { return kStateRanges; }

void RunJobStep() {
  gRunner.endTickLoop = false;
  for (int32_t n = 0; n < kStreamStatesPerTick && !StoppedUnderBox(); ++n) {
    if (n > 0 && (gRunner.endTickLoop || gControllerError != 0 || gMacroNumber != 0 || gHoodOpen ||
                  !IsStreamState(gJobState))) {
      break;
    }
    RunCurrentState();
  }
  // An error of a job that has just ended must not greet the next one.
  TakeJobControllerError();
  if (!gJobStopFlag && gJobState != 0 && ExtMessageStopsJob()) CancelJob();
  StepZCorrection();
}
