// The stop on the loss of the link.
#include "core/link/link_loss.h"

#include <algorithm>
#include <iterator>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/job_outputs.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/motion_stop.h"
#include "core/link/offline_gate.h"
#include "core/link/output_record.h"
#include "core/link/reply_parser.h"
#include "core/link/stop_watch.h"
#include "core/seams/job_control.h"
#include "core/seams/mode_control.h"

namespace {

uint32_t gHeldTickStops = 0;
// The hood's stop ran under the box that holds the tick now.
bool gHoodStoppedUnderBox = false;
// The link's stop is at work: a box raised inside it, whose ticks watch the
// link, does not start it again.
bool gTakingLinkOffline = false;

constexpr int32_t kStandingProgramStates[] = {psIdle, psFileLoaded, psJoystickCalibrate, psTeachIn, psMachineType};

// Whether the state at `depth` (core/base/state_stack.h) may be moving.
bool MotionMayRunAt(int32_t depth) {
  const int32_t state = StateAtDepth(depth);
  if (state < 0 || StandingProgramState(state)) return false;
  if (state == psJob) return JobControl().MayMove(psJob);
  // A macro's own steps, and the motion of the state it serves (a tool
  // change's or a homing's move goes on while their macro runs).
  if (state == psMacro) return JobControl().MayMove(psMacro) || MotionMayRunAt(depth - 1);
  return ModeControl().MayMove(state);
}

bool JobBelow(int32_t owner) {
  for (int32_t depth = owner - 1; depth >= 0; --depth) {
    if (StateAtDepth(depth) == psJob) return true;
  }
  return false;
}

bool JoystickJogOnStack() {
  for (int32_t depth = 0; depth <= gStateDepth; ++depth) {
    if (StateAtDepth(depth) == psJoystickMove) return true;
  }
  return false;
}

// "@Q<n>,0" at once for the coolant, the dosing and the spindle where
// `alsoOn` or the record of the outputs (core/link/output_record.h) has them
// on, then for every other output the record holds, in the order of their
// numbers; the collet keeps the tool. True when a line was due.
bool SendOutputsOff(uint32_t alsoOn) {
  bool switched = false;
  for (int32_t code : kOutputsOffOnStop) {
    if ((alsoOn & (1u << (code - 1))) == 0 && !OutputKnownOn(NamedOutput(code))) continue;
    SwitchOutputOffAtOnce(NamedOutput(code));
    switched = true;
  }
  for (int32_t output : OutputsKnownOn()) {
    if (output == NamedOutput(kCollet)) continue;
    if (std::find_if(std::begin(kOutputsOffOnStop), std::end(kOutputsOffOnStop),
                     [output](int32_t code) { return NamedOutput(code) == output; }) != std::end(kOutputsOffOnStop)) {
      continue;
    }
    SwitchOutputOffAtOnce(output);
    switched = true;
  }
  return switched;
}

}  // namespace

void SwitchEveryOutputOff() {
  uint32_t alsoOn = JobControl().TakeStopOutputsOff();
  if (gSpindleOn) alsoOn |= 1u << (kSpindle - 1);
  if (gCoolantOn) alsoOn |= 1u << (kCoolant - 1);
  const bool switched = SendOutputsOff(alsoOn);
  gSpindleOn = gCoolantOn = 0;
  if (switched) ModeControl().ShowOutputsOff();
}

namespace {

enum class TStopCause { LinkLost, Leaving };

// The one stop of the link's loss and of the program's end. A motion that
// may run (MotionMayRun) is stopped: a running job as a whole, also below
// its macro (which it cancels); the joystick's speed jog with the zero
// speeds; a macro of its own is cancelled. Leaving, the program will not be
// there to learn what its states left running: outside idle and a loaded
// file the halt goes out even where the tables say the machine stands (the
// zero speeds when a joystick jog is among the states). Then the outputs.
// True when a job stopped on the link's loss reports the loss itself.
bool StopWhatRuns(TStopCause cause) {
  bool jobReports = false;
  const int32_t owner = MotionOwnerDepth();
  if (owner >= 0 && MotionMayRunAt(owner)) {
    const int32_t state = StateAtDepth(owner);
    const int32_t served = StateAtDepth(owner - 1);
    if (state == psJob || (state == psMacro && served == psJob && MotionMayRunAt(owner - 1))) {
      if (cause == TStopCause::LinkLost) {
        JobControl().StopJobOnLinkLoss();
        jobReports = true;
      } else {
        JobControl().StopJobOnLeaving();
      }
    } else {
      // Leaving, a joystick jog below the state that moves (the homing it
      // pushed) gets its zero speeds too: nothing will be there to send them.
      const bool speedJog = state == psJoystickMove || (cause == TStopCause::Leaving && JoystickJogOnStack());
      StopWhateverMoves(speedJog ? TMotionStopLines::ZeroSpeeds : TMotionStopLines::Halt);
      // The mode under a macro ends its own wait; a macro of its own ends.
      if (state == psMacro && served != psToolChange && served != psHoming) JobControl().CancelMacro();
      if (cause == TStopCause::LinkLost) jobReports = StopJobBelowOnLinkLoss(owner);
    }
  } else if (cause == TStopCause::Leaving && !ProgramAtRest()) {
    StopWhateverMoves(JoystickJogOnStack() ? TMotionStopLines::ZeroSpeeds : TMotionStopLines::Halt);
  }
  SwitchEveryOutputOff();
  return jobReports;
}

// The stop of what may move, under a box.
void StopMotionUnderBox() {
  const int32_t state = StateAtDepth(MotionOwnerDepth());
  StopWhateverMoves(state == psJoystickMove ? TMotionStopLines::ZeroSpeeds : TMotionStopLines::Halt);
}

}  // namespace

bool StandingProgramState(int32_t state) {
  for (int32_t standing : kStandingProgramStates) {
    if (state == standing) return true;
  }
  return false;
}

bool MotionMayRun() {
  const int32_t owner = MotionOwnerDepth();
  return owner >= 0 && MotionMayRunAt(owner);
}

bool StopJobBelowOnLinkLoss(int32_t owner) {
  if (!JobBelow(owner) || !JobControl().MayMove(psJob)) return false;
  JobControl().StopJobOnLinkLoss();
  return true;
}

bool StopOnLinkLoss() { return StopWhatRuns(TStopCause::LinkLost); }

void StopOnLeaving() { StopWhatRuns(TStopCause::Leaving); }

void StopUnderHeldTick() {
  gHoodStoppedUnderBox = false;
  StartSupervisionUnderBox();
  if (!MotionMayRun()) return;
  StopMotionUnderBox();
  ++gHeldTickStops;
}

void WatchUnderHeldTick() {
  if (!gHoodStoppedUnderBox && (gHoodOpen || HoodOpeningArrived())) {
    gHoodStoppedUnderBox = true;
    if (MotionMayRun()) StopMotionUnderBox();
    SwitchEveryOutputOff();
  }
  if (LinkSilentUnderBox()) TakeLinkOffline();
}

uint32_t HeldTickStops() { return gHeldTickStops; }

void SwitchRecordedOutputsOff() { SendOutputsOff(0); }

bool TakeLinkOffline() {
  if (gTakingLinkOffline) return false;
  gTakingLinkOffline = true;
  const bool jobReports = StopOnLinkLoss();
  GoOffline();
  ForgetStop();
  ForgetActivityEnd();
  gTakingLinkOffline = false;
  return jobReports;
}

void ReportLinkBroken() {
  if (TakeLinkOffline()) return;
  ShowError(kLinkBrokenError, 0, nullptr);
}
